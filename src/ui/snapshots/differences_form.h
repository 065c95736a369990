// The read-back's differences after an upload or a restore: one row per item the scanner holds
// otherwise than written, which the user can save as a comma-delimited file.
#pragma once

#include "snapshots/differences.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace qv::core {
class Prompter;
}

namespace qv::ui {

class TDifferencesForm : public QDialog {
    Q_OBJECT
  public:
    TDifferencesForm(const snapshots::Differences& rows, core::Prompter& prompter, QWidget* parent = nullptr);

    // The save dialog; tests give the name directly.
    std::function<QString(const QString& proposed)> chooseSaveFile;

    void SaveCsvButtonClick();

    QLabel* CaptionLabel;
    QTableWidget* DifferencesGrid;
    QPushButton* SaveCsvButton;
    QPushButton* CloseButton;

  private:
    snapshots::Differences rows_;
    core::Prompter& prompter_;
};

} // namespace qv::ui
