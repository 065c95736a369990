#include "ui/dialogs/status_dialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qv::ui {

TStatusDialog::TStatusDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName("TStatusDialog");
    setWindowTitle("Status");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    Label2->setAlignment(Qt::AlignCenter);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    layout->addWidget(ProgressBar1);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(CancelButton, 0, Qt::AlignHCenter);
    setMinimumWidth(360);
    connect(CancelButton, &QPushButton::clicked, this, [this] { cancelled_ = true; });
}

void TStatusDialog::showEvent(QShowEvent* event) {
    cancelled_ = false;
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(s->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void TStatusDialog::hideEvent(QHideEvent* event) {
    Label2->clear();
    QDialog::hideEvent(event);
}

void TStatusDialog::reject() {
    if (CancelButton->isVisible()) cancelled_ = true;
}

void TStatusDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace qv::ui
