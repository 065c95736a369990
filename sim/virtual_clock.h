// Time that moves only when the simulated line says so: reads that wait advance it, nothing else.
#pragma once

#include "scanner/clock.h"

namespace qv::sim {

class VirtualClock final : public scanner::Clock {
  public:
    qint64 nowMs() override { return nowNs_ / 1'000'000; }
    qint64 nowNs() const { return nowNs_; }
    void advanceTo(qint64 ns) {
        if (ns > nowNs_) nowNs_ = ns;
    }
    void advanceMs(qint64 ms) { nowNs_ += ms * 1'000'000; }

  private:
    qint64 nowNs_ = 0;
};

} // namespace qv::sim
