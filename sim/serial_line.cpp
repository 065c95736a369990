#include "sim/serial_line.h"

#include <algorithm>

namespace qv::sim {

SerialLine::SerialLine(ScannerSimulator& scanner) : scanner_(scanner) {
    setBitsPerSecond(19200);
}

void SerialLine::setBitsPerSecond(int bitsPerSecond) {
    bitsPerSecond_ = bitsPerSecond > 0 ? bitsPerSecond : 9600;
    // A start bit, eight data bits and a stop bit per byte.
    byteNs_ = 10'000'000'000LL / bitsPerSecond_;
}

void SerialLine::hostWrite(const QByteArray& bytes, qint64 nowNs, int hostBitsPerSecond) {
    if (vanished_) return;
    const bool understood = hostBitsPerSecond == bitsPerSecond_;
    for (char byte : bytes) {
        inFreeNs_ = std::max(inFreeNs_, nowNs) + byteNs_;
        if (!understood) continue;
        if (byte == '\r') {
            const QByteArray line = partial_;
            partial_.clear();
            lineComplete(line, inFreeNs_);
            if (vanished_) return;
        } else if (byte != '\n') {
            partial_.append(byte);
        }
    }
}

void SerialLine::lineComplete(const QByteArray& line, qint64 atNs) {
    ++commandCount_;
    const QByteArray answer = scanner_.respond(line);
    if (onCommand) onCommand(line, answer);
    QByteArray reply = answer + '\r';
    qint64 extraNs = 0;
    for (ActiveFault& f : faults_) {
        if (!line.startsWith(f.fault.match)) continue;
        if (f.seen++ < f.fault.skip) continue;
        if (f.fault.count >= 0 && f.hits >= f.fault.count) continue;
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
            reply.truncate(std::min<qsizetype>(f.fault.truncateTo, reply.size() - 1));
            break;
        case Fault::Kind::Late:
            extraNs += qint64(f.fault.delayMs) * 1'000'000;
            break;
        case Fault::Kind::Vanish:
            vanished_ = true;
            out_.clear();
            return;
        }
    }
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
