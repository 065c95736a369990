/*
 * Turns port calls into jumps of the virtual clock. A write makes the line work out its replies at
 * once, with future arrival times; a read then moves the clock to the arrival it needs, or to its
 * deadline.
 */
#include "sim/sim_transport.h"

#include <algorithm>

namespace qv::sim {

bool SimTransport::open(const QString& portName, int bitsPerSecond) {
    openedNames << portName;
    // The configured failure is kept, so each open fails until failOpen sets kind None.
    if (openFailure_.kind != scanner::OpenFailure::Kind::None) {
        lastFailure_ = openFailure_;
        return false;
    }
    lastFailure_ = {};
    open_ = !line_.vanished();
    openedSpeed = bitsPerSecond;
    return open_;
}

void SimTransport::write(const QByteArray& bytes) {
    if (isOpen()) line_.hostWrite(bytes, clock_.nowNs(), openedSpeed);
}

QByteArray SimTransport::read(int n, int timeoutMs) {
    if (!isOpen() || n <= 0) return {};
    const qint64 deadline = clock_.nowNs() + qint64(timeoutMs) * 1'000'000;
    if (line_.pending() >= n && line_.arrivalOf(n - 1) <= deadline) {
        clock_.advanceTo(line_.arrivalOf(n - 1));
        return line_.take(n);
    }
    // Too few bytes in time costs the full timeout and returns those that arrived, possibly none.
    clock_.advanceTo(deadline);
    return line_.take(line_.arrivedBy(deadline));
}

QByteArray SimTransport::readAvailable(int maxBytes, int timeoutMs) {
    if (!isOpen() || maxBytes <= 0) return {};
    const qint64 deadline = clock_.nowNs() + qint64(timeoutMs) * 1'000'000;
    // Waits for the first byte only, not for maxBytes.
    if (line_.arrivedBy(clock_.nowNs()) == 0) {
        if (line_.pending() == 0 || line_.arrivalOf(0) > deadline) {
            clock_.advanceTo(deadline);
            return {};
        }
        clock_.advanceTo(line_.arrivalOf(0));
    }
    return line_.take(std::min(maxBytes, line_.arrivedBy(clock_.nowNs())));
}

InProcessScanner::InProcessScanner(int model, const QString& name)
    : scanner(model, name), line(scanner), transport(line, clock) {
    // Replaces the line's initial 19200 with the model's own speed.
    line.setBitsPerSecond(scanner.state().description().defaultSpeed);
}

} // namespace qv::sim
