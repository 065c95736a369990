// The program's Prompter: message boxes captioned with the program title, and the status dialog.
#pragma once

#include "core/prompter.h"

#include <QElapsedTimer>
#include <functional>

class QWidget;

namespace qv::ui {

class TStatusDialog;

class GuiPrompter : public core::Prompter {
  public:
    GuiPrompter(QWidget* owner, TStatusDialog* status) : owner_(owner), status_(status) {}
    void setOwner(QWidget* owner) { owner_ = owner; }
    TStatusDialog* statusDialog() const { return status_; }
    // Where status-bar texts go: the main window's panel 1, once it exists.
    std::function<void(const QString&)> statusPanel;

    void message(const QString& text, Icon icon, const QString& caption, const QString& detail) override;
    bool question(const QString& text, const QString& caption) override;
    void showStatus(const QString& line1, bool cancellable) override;
    void setStatusLine1(const QString& text) override;
    void setStatusLine2(const QString& text) override;
    void setProgressRange(int minimum, int maximum) override;
    void setProgress(int position) override;
    void hideStatus() override;
    void processEvents() override;
    bool cancelRequested() const override;
    void setCancelRequested(bool cancelled) override;
    void beep() override;
    void setBusy(bool on) override;
    void setStatusText(const QString& text) override;

  private:
    void flushLines(bool force);

    QWidget* owner_;
    TStatusDialog* status_;
    // A long loop sets the lines once per record; the labels follow at most every 50 ms, since
    // laying the dialog out again for every record costs more than the work itself.
    QString line1_, line2_;
    bool pending_ = false;
    QElapsedTimer shown_;
};

} // namespace qv::ui
