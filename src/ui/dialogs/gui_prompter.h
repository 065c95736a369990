// The program's Prompter: message boxes captioned with the program title, and the status dialog.
#pragma once

#include "core/prompter.h"

class QWidget;

namespace qv::ui {

class TStatusDialog;

class GuiPrompter : public core::Prompter {
public:
    GuiPrompter(QWidget* owner, TStatusDialog* status) : owner_(owner), status_(status) {}
    void setOwner(QWidget* owner) { owner_ = owner; }
    TStatusDialog* statusDialog() const { return status_; }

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

private:
    QWidget* owner_;
    TStatusDialog* status_;
};

} // namespace qv::ui
