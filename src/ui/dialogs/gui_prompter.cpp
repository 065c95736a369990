#include "ui/dialogs/gui_prompter.h"

#include "core/app_info.h"
#include "ui/dialogs/status_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace qv::ui {

namespace {
QString captionOr(const QString& caption) {
    return caption.isEmpty() ? QString(core::kProgramTitle) : caption;
}
} // namespace

void GuiPrompter::message(const QString& text, Icon icon, const QString& caption, const QString& detail) {
    QMessageBox box(owner_);
    box.setObjectName("MessageBox");
    box.setWindowTitle(captionOr(caption));
    box.setText(text);
    if (!detail.isEmpty()) box.setInformativeText(detail);
    switch (icon) {
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::None:
        break;
    }
    box.exec();
}

bool GuiPrompter::question(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, captionOr(caption), text, QMessageBox::Yes | QMessageBox::No,
                    owner_);
    box.setObjectName("QuestionBox");
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void GuiPrompter::flushLines(bool force) {
    if (!pending_ || (!force && shown_.isValid() && shown_.elapsed() < 50)) return;
    status_->Label1->setText(line1_);
    status_->Label2->setText(line2_);
    pending_ = false;
    shown_.start();
}

void GuiPrompter::showStatus(const QString& line1, bool cancellable) {
    if (!line1.isEmpty()) line1_ = line1;
    line2_ = status_->Label2->text();
    pending_ = true;
    flushLines(true);
    status_->CancelButton->setVisible(cancellable);
    status_->show();
    status_->setCancelled(false);
    status_->raise();
    QApplication::processEvents();
}

void GuiPrompter::setStatusLine1(const QString& text) {
    line1_ = text;
    pending_ = true;
    flushLines(!status_->isVisible());
}

void GuiPrompter::setStatusLine2(const QString& text) {
    line2_ = text;
    pending_ = true;
    flushLines(!status_->isVisible());
}

void GuiPrompter::setProgressRange(int minimum, int maximum) {
    status_->ProgressBar1->setRange(minimum, std::max(minimum, maximum));
}

void GuiPrompter::setProgress(int position) {
    status_->ProgressBar1->setValue(position);
}

void GuiPrompter::hideStatus() {
    flushLines(true);
    status_->hide();
    line2_.clear();
    status_->CancelButton->setVisible(true);
    status_->ProgressBar1->setRange(0, 100);
    status_->ProgressBar1->setValue(0);
}

void GuiPrompter::processEvents() {
    flushLines(false);
    QApplication::processEvents();
}
bool GuiPrompter::cancelRequested() const {
    return status_->cancelled();
}
void GuiPrompter::setCancelRequested(bool cancelled) {
    status_->setCancelled(cancelled);
}
void GuiPrompter::beep() {
    QApplication::beep();
}

void GuiPrompter::setBusy(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void GuiPrompter::setStatusText(const QString& text) {
    if (!statusPanel) return;
    statusPanel(text);
    // The text is painted before the work that follows it keeps the thread.
    QApplication::processEvents();
}

} // namespace qv::ui
