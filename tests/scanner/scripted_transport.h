// A transport that records what the link writes and which reads it asks for, and answers chosen
// command lines with chosen replies. The transcript holds the written bytes as they are, and each
// read as "<rN>", so a test states an operation's exact bytes in one string.
#pragma once

#include "scanner/serial_transport.h"

#include <QList>
#include <QMap>

#include <deque>

namespace qv::test {

class ScriptedTransport final : public scanner::SerialTransport {
  public:
    QByteArray transcript;
    QList<int> readTimeouts;
    // Replies to whole command lines; each use takes the next one, the last one repeats.
    QMap<QByteArray, std::deque<QByteArray>> answers;

    void answer(const QByteArray& command, std::initializer_list<QByteArray> replies) {
        answers[command] = std::deque<QByteArray>(replies);
    }

    bool open(const QString&, int) override { return open_ = true; }
    scanner::OpenFailure lastOpenFailure() const override { return {}; }
    bool isOpen() const override { return open_; }
    bool setQueueSizes(int, int) override { return true; }
    bool isModem() const override { return false; }
    void write(const QByteArray& bytes) override {
        transcript += bytes;
        for (char c : bytes) {
            if (c != '\r') {
                line_ += c;
                continue;
            }
            auto it = answers.find(line_);
            if (it != answers.end() && !it->empty()) {
                input_ += it->front();
                if (it->size() > 1) it->pop_front();
            }
            line_.clear();
        }
    }
    QByteArray read(int n, int timeoutMs) override {
        transcript += "<r" + QByteArray::number(n) + ">";
        readTimeouts << timeoutMs;
        const QByteArray out = input_.left(n);
        input_.remove(0, out.size());
        return out;
    }
    // Reads of the reply-driven timing are not recorded: nothing here waits.
    QByteArray readAvailable(int maxBytes, int) override {
        const QByteArray out = input_.left(maxBytes);
        input_.remove(0, out.size());
        return out;
    }
    void clearInput() override { input_.clear(); }
    void abort() override { input_.clear(); }
    void close() override { open_ = false; }

  private:
    bool open_ = false;
    QByteArray line_, input_;
};

} // namespace qv::test
