/*
 * Computes when each byte would cross the wire instead of waiting for it. hostWrite collects bytes
 * into a command until a CR, lineComplete gets the answer, bends it by the active faults and
 * queues it in out_ with an arrival time per byte, and arrivedBy and take let the caller collect
 * it. Each direction keeps the time its wire is next free, so bytes queue up behind one another.
 */
#include "sim/serial_line.h"

#include <algorithm>

namespace qv::sim {

SerialLine::SerialLine(ScannerSimulator& scanner) : scanner_(scanner) {
    setBitsPerSecond(19200);
}

// Zero or less becomes 9600, which also keeps the division valid. At 19200 a byte takes 520833 ns;
// bytes already queued keep their times.
void SerialLine::setBitsPerSecond(int bitsPerSecond) {
    bitsPerSecond_ = bitsPerSecond > 0 ? bitsPerSecond : 9600;
    // A start bit, eight data bits and a stop bit per byte.
    byteNs_ = 10'000'000'000LL / bitsPerSecond_;
}

void SerialLine::hostWrite(const QByteArray& bytes, qint64 nowNs, int hostBitsPerSecond) {
    if (vanished_) return;
    const bool understood = hostBitsPerSecond == bitsPerSecond_;
    for (char byte : bytes) {
        // A byte starts when the wire is free or now, whichever is later. Noise at the wrong speed
        // takes up the wire too, but never reaches partial_.
        inFreeNs_ = std::max(inFreeNs_, nowNs) + byteNs_;
        if (!understood) continue;
        if (byte == '\r') {
            const QByteArray line = partial_;
            // Cleared before the command runs, so a write made from the onCommand callback starts
            // with an empty buffer.
            partial_.clear();
            lineComplete(line, inFreeNs_);
            if (vanished_) return;
        } else if (byte != '\n') {
            partial_.append(byte);
        }
    }
}

namespace {

bool isWriteFault(const Fault& f) {
    return f.kind == Fault::Kind::DropWrite || f.kind == Fault::Kind::AlterWrite;
}

// The command with its last character changed: a digit goes one up (9 to 0), N and F swap, any
// other character becomes another letter.
QByteArray altered(QByteArray line) {
    if (line.isEmpty()) return line;
    char& c = line[line.size() - 1];
    if (c >= '0' && c <= '9')
        c = c == '9' ? '0' : char(c + 1);
    else if (c == 'N' || c == 'F')
        c = c == 'N' ? 'F' : 'N';
    else
        c = c == 'X' ? 'Y' : 'X';
    return line;
}

} // namespace

QByteArray SerialLine::respondWithWriteFaults(const QByteArray& line) {
    ActiveFault* due = nullptr;
    bool pending = false;
    for (ActiveFault& f : faults_)
        if (isWriteFault(f.fault) && line.startsWith(f.fault.match) &&
            (f.fault.count < 0 || f.hits < f.fault.count))
            pending = true;
    // Without a write fault that can still hit, the copy of the whole state is avoided.
    if (!pending) return scanner_.respond(line);
    // Whether the command is a write shows only in its reply, so the memory before it is kept.
    const ScannerState before = scanner_.state();
    const QByteArray answer = scanner_.respond(line);
    if (answer != "OK") return answer;
    // Each matching fault counts this write, but only the first one due decides what happens to
    // it. With skip 1 and count 1, only the second matching write is hit.
    for (ActiveFault& f : faults_) {
        if (!isWriteFault(f.fault) || !line.startsWith(f.fault.match)) continue;
        if (f.seen++ < f.fault.skip) continue;
        if (f.fault.count >= 0 && f.hits >= f.fault.count) continue;
        ++f.hits;
        if (!due) due = &f;
    }
    if (due) {
        // The write has already been carried out, so it is undone here; an altered one is then run
        // on the restored memory and its own answer dropped.
        scanner_.state() = before;
        if (due->fault.kind == Fault::Kind::AlterWrite) scanner_.respond(altered(line));
    }
    return answer;
}

void SerialLine::lineComplete(const QByteArray& line, qint64 atNs) {
    ++commandCount_;
    const QByteArray answer = respondWithWriteFaults(line);
    if (onCommand) onCommand(line, answer);
    QByteArray reply = answer + '\r';
    qint64 extraNs = 0;
    for (ActiveFault& f : faults_) {
        if (isWriteFault(f.fault)) continue;
        // An onward fault that has hit once bypasses match, skip and count from then on.
        if (!(f.fault.onward && f.hits > 0)) {
            if (!line.startsWith(f.fault.match)) continue;
            if (f.seen++ < f.fault.skip) continue;
            if (f.fault.count >= 0 && f.hits >= f.fault.count) continue;
        }
        ++f.hits;
        switch (f.fault.kind) {
        case Fault::Kind::NoReply:
            reply.clear();
            break;
        case Fault::Kind::Garbled: {
            static const char noise[] = "\xff#~\x01?\x7f@%\xa5!";
            for (qsizetype i = 0; i + 1 < reply.size(); ++i)
                reply[i] = noise[i % (sizeof noise - 1)];
            break;
        }
        case Fault::Kind::Truncated:
            // The limit of size less one always cuts the CR: "OK" plus CR becomes "OK" even with
            // truncateTo 5.
            reply.truncate(std::min<qsizetype>(f.fault.truncateTo, reply.size() - 1));
            break;
        case Fault::Kind::Late:
            extraNs += qint64(f.fault.delayMs) * 1'000'000;
            break;
        case Fault::Kind::Vanish:
            vanished_ = true;
            out_.clear();
            return;
        case Fault::Kind::DropWrite:
        case Fault::Kind::AlterWrite:
            break;
        }
    }
    // The reply waits for the latency and for any earlier reply to finish, so arrival times in
    // out_ never decrease; arrivedBy relies on that to stop early.
    qint64 at = std::max(outFreeNs_, atNs + latencyNs_ + extraNs);
    for (char byte : reply) {
        at += byteNs_;
        out_.emplace_back(byte, at);
    }
    outFreeNs_ = at;
}

int SerialLine::arrivedBy(qint64 ns) const {
    int n = 0;
    for (const auto& [byte, at] : out_) {
        if (at > ns) break;
        ++n;
    }
    return n;
}

QByteArray SerialLine::take(int n) {
    QByteArray bytes;
    for (int i = 0; i < n && !out_.empty(); ++i) {
        bytes.append(out_.front().first);
        out_.pop_front();
    }
    return bytes;
}

} // namespace qv::sim
