// The alpha tag window: read and write one tag at a time on a scanner with tags. The port stays
// open while the window is shown, so tags can be read and written one after another.
#pragma once

#include "trunked/alpha_tags.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qv::core {
class SettingsStore;
}

namespace qv::ui {

class TAlphaTagForm : public QDialog {
    Q_OBJECT
  public:
    TAlphaTagForm(scanner::ScannerLink& link, core::SettingsStore& settings, QWidget* parent = nullptr);
    ~TAlphaTagForm() override; // geometry to "AlphaTagView"

    trunked::TagAddress address() const;

    void UploadButtonClick();
    void DownloadButtonClick();
    void WhatToUploadComboBoxChange();
    void addressChange();

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    void tellContact(scanner::Contact contact);

    scanner::ScannerLink& link_;
    core::SettingsStore& settings_;
    bool shown_ = false;
    bool filling_ = false;

    QComboBox* WhatToUploadComboBox;
    QLabel* bankLabel_;
    QComboBox* BankComboBox;
    QLabel* scanListLabel_;
    QComboBox* ScanListComboBox;
    QLabel* channelLabel_;
    QSpinBox* ChannelNumberSpinEdit;
    QLineEdit* AlphaTagEdit;
    QComboBox* AlphaTagAlignmentComboBox;
    QCheckBox* AutoCheckBox;
    QPushButton* UploadButton;
    QPushButton* DownloadButton;
    QPushButton* Button1;
};

} // namespace qv::ui
