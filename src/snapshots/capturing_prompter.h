// A Prompter in front of the user's one that keeps the messages of a step to itself: a snapshot or
// read-back that fails reports one clear sentence instead of the reader's own boxes.
#pragma once

#include "core/prompter.h"

#include <QStringList>

namespace qv::snapshots {

class CapturingPrompter final : public core::Prompter {
  public:
    explicit CapturingPrompter(core::Prompter& inner) : inner_(inner) {}
    QStringList messages;

    void message(const QString& text, Icon, const QString&, const QString& detail) override {
        messages << (detail.isEmpty() ? text : text + ": " + detail);
    }
    // Nothing the readers ask may change what is read; they are answered No.
    bool question(const QString&, const QString&) override { return false; }
    void showStatus(const QString& line1, bool cancellable) override {
        inner_.showStatus(line1, cancellable);
    }
    void setStatusLine1(const QString& text) override { inner_.setStatusLine1(text); }
    void setStatusLine2(const QString& text) override { inner_.setStatusLine2(text); }
    void setProgressRange(int minimum, int maximum) override { inner_.setProgressRange(minimum, maximum); }
    void setProgress(int position) override { inner_.setProgress(position); }
    void hideStatus() override { inner_.hideStatus(); }
    void processEvents() override { inner_.processEvents(); }
    bool cancelRequested() const override { return inner_.cancelRequested(); }
    void setCancelRequested(bool cancelled) override { inner_.setCancelRequested(cancelled); }
    void beep() override { inner_.beep(); }
    void setBusy(bool on) override { inner_.setBusy(on); }
    void setStatusText(const QString& text) override { inner_.setStatusText(text); }

  private:
    core::Prompter& inner_;
};

} // namespace qv::snapshots
