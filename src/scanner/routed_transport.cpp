#include "scanner/routed_transport.h"

#include <algorithm>

namespace qv::scanner {

bool RoutedTransport::open(const QString& portName, int bitsPerSecond) {
    // One port at a time: whatever was open before goes first.
    if (active_->isOpen()) active_->close();
    const ChosenTransport chosen = choose_ ? choose_(portName, bitsPerSecond) : ChosenTransport{};
    active_ = chosen.transport ? chosen.transport : &fallback_;
    source_ = chosen.clock ? chosen.clock : &steady_;
    return active_->open(portName, bitsPerSecond);
}

qint64 RoutedTransport::nowMs() {
    const qint64 now = source_->nowMs();
    // A change of clock continues from the last time handed out instead of jumping.
    if (source_ != lastSource_) {
        offsetMs_ = lastMs_ - now;
        lastSource_ = source_;
    }
    lastMs_ = std::max(lastMs_, now + offsetMs_);
    return lastMs_;
}

} // namespace qv::scanner
