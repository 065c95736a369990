#include "ui/trunked/transfer_rows.h"

#include "ui/widgets/help.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace qv::ui {

namespace {
QPushButton* button(QWidget* window, const char* name, const QString& text) {
    auto* b = new QPushButton(text, window);
    b->setObjectName(name);
    return b;
}
} // namespace

TransferRows makeTransferRows(QWidget* window, const TransferRowNames& names) {
    TransferRows r;
    r.run = button(window, names.run, names.runText);
    r.run->setDefault(true);
    r.stop = button(window, names.stop, names.stopText);
    r.stop->hide();
    r.help = button(window, "HelpBtn", QObject::tr("&Help"));
    r.status = new QLabel(window);
    r.status->setObjectName("StatusPanel");
    r.status->setFrameShape(QFrame::StyledPanel);
    r.status->setMinimumWidth(200);
    r.recordCount = new QLabel(window);
    r.recordCount->setObjectName("RecordCountLabel");

    r.buttons = new QHBoxLayout;
    r.buttons->addWidget(r.run);
    r.buttons->addWidget(r.stop);
    r.buttons->addStretch();
    r.buttons->addWidget(r.help);
    r.statusRow = new QHBoxLayout;
    r.statusRow->addWidget(r.status, 1);
    r.statusRow->addWidget(r.recordCount);

    const int topic = names.helpTopic;
    QObject::connect(r.help, &QPushButton::clicked, window, [topic] { showHelpTopic(topic); });
    return r;
}

void TransferRows::setRunning(bool running) {
    if (running) {
        // Turning the run button off would pass the keyboard on to Help, where Enter opens the help.
        focusBefore = run->window()->focusWidget();
        stop->show();
        stop->setFocus();
        run->setEnabled(false);
    } else {
        stop->hide();
        run->setEnabled(true);
        if (focusBefore && focusBefore->isEnabled() && focusBefore->isVisible())
            focusBefore->setFocus();
        else
            run->setFocus();
    }
}

} // namespace qv::ui
