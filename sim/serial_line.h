// The cable between the host and a simulated scanner: bytes take their time on the wire at the
// line speed, the scanner answers each command after its latency, and faults can be injected.
// Times are nanoseconds on whatever clock the caller uses (virtual in-process, steady on a pty).
#pragma once

#include "sim/scanner_simulator.h"

#include <QByteArray>
#include <QList>

#include <deque>
#include <functional>

namespace qv::sim {

struct Fault {
    enum class Kind {
        NoReply,   // the command is not answered
        Garbled,   // the reply's bytes are replaced by noise (its CR stays)
        Truncated, // only the first bytes of the reply come, without a CR
        Late,      // the reply comes after an extra delay
        Vanish,    // the device goes away: nothing is answered any more and the port fails
        // These two count writes only (commands the scanner answers "OK"), so reads in between do
        // not move the n-th write; the reply stays "OK", as a scanner that misheard would give it.
        DropWrite,  // the write is not stored
        AlterWrite, // the write is stored with its last character changed
    };
    Kind kind = Kind::NoReply;
    QByteArray match; // commands that begin with this; empty: every command
    int skip = 0;     // matching commands let through before the fault starts
    int count = -1;   // matching commands it hits; -1: all of them
    int truncateTo = 2;
    int delayMs = 500;
    bool onward = false; // once it hits, it hits every later command too (a scanner gone quiet)
};

class SerialLine {
  public:
    explicit SerialLine(ScannerSimulator& scanner);

    ScannerSimulator& scanner() { return scanner_; }
    void setBitsPerSecond(int bitsPerSecond);
    int bitsPerSecond() const { return bitsPerSecond_; }
    void setLatencyMs(int ms) { latencyNs_ = qint64(ms) * 1'000'000; }
    void addFault(const Fault& fault) { faults_.append({fault, 0, 0}); }
    void clearFaults() { faults_.clear(); }
    bool vanished() const { return vanished_; }
    qint64 byteNs() const { return byteNs_; }

    // Bytes the host wrote at nowNs at its own line speed. A speed other than the scanner's reaches
    // it as noise, which it does not answer.
    void hostWrite(const QByteArray& bytes, qint64 nowNs, int hostBitsPerSecond);

    // Bytes on their way to the host, each with the time it has fully arrived.
    int pending() const { return int(out_.size()); }
    int arrivedBy(qint64 ns) const;
    qint64 arrivalOf(int index) const { return out_[size_t(index)].second; }
    QByteArray take(int n);
    void discardPending() { out_.clear(); }

    // Every command and the reply it got (before faults), for logs and tests.
    std::function<void(const QByteArray& command, const QByteArray& reply)> onCommand;
    int commandCount() const { return commandCount_; }

  private:
    struct ActiveFault {
        Fault fault;
        int seen;
        int hits;
    };
    void lineComplete(const QByteArray& line, qint64 atNs);
    // The reply to a command, with the drop and alter faults applied to writes.
    QByteArray respondWithWriteFaults(const QByteArray& line);

    ScannerSimulator& scanner_;
    int bitsPerSecond_ = 19200;
    qint64 byteNs_ = 0;
    qint64 latencyNs_ = 5'000'000;
    QByteArray partial_;
    qint64 inFreeNs_ = 0, outFreeNs_ = 0;
    std::deque<std::pair<char, qint64>> out_;
    QList<ActiveFault> faults_;
    bool vanished_ = false;
    int commandCount_ = 0;
};

} // namespace qv::sim
