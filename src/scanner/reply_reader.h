// How the link waits for the scanner's replies. Every reply of the protocol is a line ended by CR,
// and the scanner answers every command line in order, so the reader counts the command lines
// written and the reply lines received:
//   - the fast timing returns a read as soon as the reply line of the newest command is complete;
//     its time-out is only a limit for a silent or slow scanner;
//   - a reply that comes after its read gave up is recognised as that older command's reply and is
//     never handed to a later read;
//   - a drain returns once every command has had its reply (a late one's too, within the drain's
//     time-out) and the line has been quiet for a short gap;
//   - the standard timing reads as the protocol was first written: at most n bytes, waiting the
//     whole time-out whenever the reply is shorter.
// Both timings count refused commands ("NG", "ERR").
#pragma once

#include "scanner/clock.h"
#include "scanner/serial_transport.h"

#include <QByteArray>

#include <deque>
#include <functional>

namespace qv::scanner {

class ReplyReader {
  public:
    ReplyReader(SerialTransport& transport, Clock& clock) : transport_(transport), clock_(clock) {}

    // Forgets every pending reply and every byte received (port opened, closed or aborted).
    void reset();
    // Bytes the link wrote; each CR ends a command line that expects `replyLines` lines.
    void noteWritten(const QByteArray& bytes, const std::function<int(const QByteArray&)>& replyLines);

    QByteArray readStandard(int n, int timeoutMs);
    QByteArray readReply(int n, int timeoutMs, int quietMs);
    QByteArray drain(int n, int timeoutMs, int quietMs);
    // Every reply awaited belongs to a read that has given up.
    void markPendingLate();

    int refusedCount() const { return refused_; }
    QByteArray lastRefusedCommand() const { return lastRefused_; }
    // Command lines whose reply has not come (yet); those whose read gave up included.
    int outstanding() const { return int(pending_.size()); }
    // Command lines are numbered from 1 as they are written. The scanner answers in order, so once
    // the reply to line n is in, it has taken every line up to n, even one whose reply was lost.
    quint64 written() const { return written_; }
    quint64 answeredUpTo() const { return answeredUpTo_; }

  private:
    struct Pending {
        QByteArray command;
        int linesLeft = 1;
        bool late = false; // its read gave up; the reply may still come
        quint64 number = 0;
    };

    // Takes one complete line (with its CR) from the input; false when there is none.
    bool takeLine(QByteArray* line);
    // Counts the line against the oldest pending command; true when that command is now answered.
    bool account(const QByteArray& line);
    // Waits for more input until the deadline; false when none came.
    bool fill(qint64 deadlineMs, int maxWaitMs = -1);
    void giveUp();
    QByteArray quietRead(int n, qint64 deadlineMs, int quietMs);

    SerialTransport& transport_;
    Clock& clock_;
    QByteArray input_;        // received, not yet taken
    QByteArray commandLine_;  // written since the last CR
    QByteArray standardLine_; // received by standard reads since the last CR
    std::deque<Pending> pending_;
    int refused_ = 0;
    QByteArray lastRefused_;
    quint64 written_ = 0, answeredUpTo_ = 0;
};

} // namespace qv::scanner
