// The command-line tool's Prompter: messages are collected (a failing command reports them as its
// one-line error, a succeeding one as warnings), questions are answered No, progress is not shown.
#pragma once

#include "core/quiet_prompter.h"

#include <QStringList>
#include <cstdio>
#include <string>

namespace qv::cli {

class ConsolePrompter : public core::QuietPrompter {
  public:
    QStringList messages; // every message shown, in order

    void message(const QString& text, Icon, const QString&, const QString& detail) override {
        messages << (detail.isEmpty() ? text : text + ": " + detail);
    }
    std::string failure(const char* fallback) const {
        return messages.isEmpty() ? fallback : messages.join("; ").toStdString();
    }
    void printWarnings() const {
        for (const auto& m : messages)
            std::fprintf(stderr, "warning: %s\n", m.toUtf8().constData());
    }
    bool question(const QString& text, const QString&) override {
        std::fprintf(stderr, "%s [answered No]\n", text.toUtf8().constData());
        return false;
    }
};

} // namespace qv::cli
