#include "scanner/reply_reader.h"

#include <algorithm>

namespace qv::scanner {

namespace {

// A scanner that never answers would make every command pending for ever; the oldest late ones are
// forgotten beyond this many.
constexpr size_t kMaxPending = 64;
constexpr int kChunk = 4096;

bool isRefusal(const QByteArray& line) {
    const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
    return text == "NG" || text == "ERR";
}

} // namespace

void ReplyReader::reset() {
    input_.clear();
    commandLine_.clear();
    standardLine_.clear();
    pending_.clear();
    answeredUpTo_ = written_;
}

void ReplyReader::noteWritten(const QByteArray& bytes,
                              const std::function<int(const QByteArray&)>& replyLines) {
    for (char c : bytes) {
        if (c != '\r') {
            commandLine_ += c;
            continue;
        }
        pending_.push_back({commandLine_, std::max(1, replyLines(commandLine_)), false, ++written_});
        commandLine_.clear();
        while (pending_.size() > kMaxPending && pending_.front().late)
            pending_.pop_front();
    }
}

bool ReplyReader::takeLine(QByteArray* line) {
    const qsizetype cr = input_.indexOf('\r');
    if (cr < 0) return false;
    *line = input_.left(cr + 1);
    input_.remove(0, cr + 1);
    return true;
}

bool ReplyReader::account(const QByteArray& line) {
    if (isRefusal(line)) {
        ++refused_;
        lastRefused_ = pending_.empty() ? QByteArray() : pending_.front().command;
    }
    if (pending_.empty()) return false;
    if (--pending_.front().linesLeft > 0) return false;
    answeredUpTo_ = pending_.front().number;
    pending_.pop_front();
    return true;
}

bool ReplyReader::fill(qint64 deadlineMs, int maxWaitMs) {
    if (!transport_.isOpen()) return false;
    qint64 left = deadlineMs - clock_.nowMs();
    if (maxWaitMs >= 0) left = std::min<qint64>(left, maxWaitMs);
    if (left <= 0) return false;
    const QByteArray chunk = transport_.readAvailable(kChunk, int(left));
    if (chunk.isEmpty()) return false;
    input_ += chunk;
    return true;
}

void ReplyReader::giveUp() {
    // An unfinished line when the time is up is a reply that came damaged or cut short: it answers
    // the oldest command, and its rest, should it still come, is no reply to anything later.
    if (!input_.isEmpty()) {
        input_.clear();
        if (!pending_.empty()) {
            answeredUpTo_ = pending_.front().number;
            pending_.pop_front();
        }
    }
    for (Pending& p : pending_)
        p.late = true;
}

void ReplyReader::markPendingLate() {
    for (Pending& p : pending_)
        p.late = true;
}

QByteArray ReplyReader::readStandard(int n, int timeoutMs) {
    QByteArray out = input_.left(n);
    input_.remove(0, out.size());
    if (out.size() < n) out += transport_.read(n - int(out.size()), timeoutMs);
    for (char c : out) {
        standardLine_ += c;
        if (c == '\r') {
            account(standardLine_);
            standardLine_.clear();
        }
    }
    return out;
}

QByteArray ReplyReader::quietRead(int n, qint64 deadlineMs, int quietMs) {
    QByteArray got;
    for (;;) {
        QByteArray line;
        while (takeLine(&line)) {
            account(line);
            got += line;
        }
        if (!fill(deadlineMs, quietMs)) break;
    }
    got += input_;
    input_.clear();
    return got.left(n);
}

QByteArray ReplyReader::readReply(int n, int timeoutMs, int quietMs) {
    const qint64 deadline = clock_.nowMs() + timeoutMs;
    // Bytes that are still flowing when the time is up may finish their line, within this limit.
    const qint64 flowingLimit = deadline + timeoutMs;
    // Nothing is expected: whatever comes within a quiet gap is all there is.
    if (pending_.empty()) return quietRead(n, deadline, quietMs);
    const bool lateBefore =
        std::any_of(pending_.begin(), pending_.end(), [](const Pending& p) { return p.late; });
    QByteArray mine, lastOther;
    for (;;) {
        QByteArray line;
        while (takeLine(&line)) {
            // Lines come in command order; only the newest command's lines are this read's reply.
            const bool newest = pending_.size() == 1;
            account(line);
            if (!newest) {
                lastOther = line;
                continue;
            }
            mine += line;
            if (pending_.empty()) return mine.left(n);
        }
        if (fill(deadline)) continue;
        // Time is up. Replies that are still coming in (late ones ahead of this one) may go on.
        const bool taken = lateBefore && !lastOther.isEmpty() && mine.isEmpty();
        if ((!input_.isEmpty() || taken) && fill(flowingLimit, quietMs)) continue;
        if (taken && input_.isEmpty()) {
            // A line was taken for an older command whose read had given up, and the line went
            // quiet after it: that older reply was lost, and the line was this command's.
            answeredUpTo_ = pending_.back().number;
            pending_.clear();
            return lastOther.left(n);
        }
        break;
    }
    giveUp();
    return {};
}

QByteArray ReplyReader::drain(int n, int timeoutMs, int quietMs) {
    const qint64 deadline = clock_.nowMs() + timeoutMs;
    QByteArray got;
    bool timedOut = false;
    // Until every command has had its reply, a late one's included...
    for (;;) {
        QByteArray line;
        while (takeLine(&line)) {
            account(line);
            got += line;
        }
        if (pending_.empty()) break;
        if (!fill(deadline)) {
            timedOut = true;
            break;
        }
    }
    if (timedOut) {
        // A line still coming in may finish; then the drain gives up on the rest.
        while (!input_.isEmpty() && fill(deadline + timeoutMs, quietMs)) {
            QByteArray line;
            while (takeLine(&line)) {
                account(line);
                got += line;
            }
        }
        giveUp();
        return got.left(n);
    }
    // ...then until the line has been quiet for a moment.
    while (fill(deadline, quietMs)) {
        QByteArray line;
        while (takeLine(&line)) {
            account(line);
            got += line;
        }
    }
    // Bytes without their CR after a quiet gap are noise.
    got += input_;
    input_.clear();
    return got.left(n);
}

} // namespace qv::scanner
