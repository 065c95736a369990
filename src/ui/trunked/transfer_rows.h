// The rows the trunked upload and download windows share: the run button with the Stop button
// that shows while a run goes and Help, and the status panel with the record count beside it.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace qv::ui {

struct TransferRows {
    QPushButton* run = nullptr;
    QPushButton* stop = nullptr; // hidden until a run starts
    QPushButton* help = nullptr;
    QLabel* status = nullptr;
    QLabel* recordCount = nullptr;
    QHBoxLayout* buttons = nullptr;   // run, Stop, then Help at the far end
    QHBoxLayout* statusRow = nullptr; // the panel, then the count

    // While a run goes the run button is off and Stop is shown, with the keyboard on it; afterwards
    // the other way round, the keyboard back where it was.
    void setRunning(bool running);
    QPointer<QWidget> focusBefore;
};

struct TransferRowNames {
    const char* run;
    QString runText;
    const char* stop;
    QString stopText;
    int helpTopic;
};

TransferRows makeTransferRows(QWidget* window, const TransferRowNames& names);

} // namespace qv::ui
