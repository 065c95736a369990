// A Prompter that shows nothing: no status dialog, no progress, no beep. It keeps the cancel
// flag; message and question are for subclasses (the defaults ignore and answer No).
#pragma once

#include "core/prompter.h"

namespace qv::core {

class QuietPrompter : public Prompter {
  public:
    void message(const QString&, Icon, const QString&, const QString&) override {}
    bool question(const QString&, const QString&) override { return false; }
    void showStatus(const QString&, bool) override { cancelled_ = false; }
    void setStatusLine1(const QString&) override {}
    void setStatusLine2(const QString&) override {}
    void setProgressRange(int, int) override {}
    void setProgress(int) override {}
    void hideStatus() override {}
    void processEvents() override {}
    bool cancelRequested() const override { return cancelled_; }
    void setCancelRequested(bool cancelled) override { cancelled_ = cancelled; }
    void beep() override {}

  private:
    bool cancelled_ = false;
};

} // namespace qv::core
