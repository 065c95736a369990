// The one progress window of every long operation: two centred lines, a bar and Cancel.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qv::ui {

class TStatusDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TStatusDialog(QWidget* parent = nullptr);

    QProgressBar* ProgressBar1;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* CancelButton;

    // The program-wide cancel flag: cleared when the dialog is shown, set by Cancel (or Esc).
    bool cancelled() const { return cancelled_; }
    void setCancelled(bool c) { cancelled_ = c; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override; // Esc presses Cancel; it never closes the dialog by itself
    void closeEvent(QCloseEvent* event) override;

  private:
    bool cancelled_ = false;
};

} // namespace qv::ui
