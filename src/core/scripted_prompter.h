// A Prompter for tests and batch runs: answers questions from a script and records everything shown.
#pragma once

#include "core/prompter.h"

#include <QStringList>
#include <deque>
#include <functional>

namespace qv::core {

class ScriptedPrompter : public Prompter {
  public:
    // Each shown item is logged as "message: TEXT", "question: TEXT", "status: LINE1", "line2: TEXT",
    // "progress: N", "hide", "beep".
    QStringList log;
    std::deque<bool> answers; // questions pop from the front; empty means No
    bool defaultAnswer = false;
    // Called at every processEvents(); a test may set the cancel flag from here.
    std::function<void(ScriptedPrompter&)> onProcessEvents;
    int processEventsCalls = 0;
    int progressMinimum = 0, progressMaximum = 100, progressPosition = 0;
    bool statusVisible = false;
    QString line1, line2;
    int busyDepth = 0;       // hourglass calls on minus off: 0 once the work is done
    QStringList statusTexts; // every status-bar text, in order

    QString lastDetails; // the details of the last message
    void message(const QString& text, Icon, const QString&, const QString& details) override {
        log << "message: " + text;
        lastDetails = details;
    }
    bool question(const QString& text, const QString&) override {
        log << "question: " + text;
        if (answers.empty()) return defaultAnswer;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void showStatus(const QString& text, bool) override {
        cancelled_ = false;
        statusVisible = true;
        if (!text.isEmpty()) setStatusLine1(text);
    }
    void setStatusLine1(const QString& text) override {
        line1 = text;
        log << "status: " + text;
    }
    void setStatusLine2(const QString& text) override {
        line2 = text;
        log << "line2: " + text;
    }
    void setProgressRange(int minimum, int maximum) override {
        progressMinimum = minimum;
        progressMaximum = maximum;
    }
    void setProgress(int position) override { progressPosition = position; }
    void hideStatus() override {
        statusVisible = false;
        line2.clear();
        log << "hide";
    }
    void processEvents() override {
        ++processEventsCalls;
        if (onProcessEvents) onProcessEvents(*this);
    }
    bool cancelRequested() const override { return cancelled_; }
    void setCancelRequested(bool c) override { cancelled_ = c; }
    void beep() override { log << "beep"; }
    void setBusy(bool on) override { busyDepth += on ? 1 : -1; }
    void setStatusText(const QString& text) override { statusTexts << text; }

  private:
    bool cancelled_ = false;
};

} // namespace qv::core
