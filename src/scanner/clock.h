// The clock the link's waits run on. Waits last up to eight seconds on real hardware; tests hand in
// a virtual clock so that they never wait.
#pragma once

#include <QtGlobal>

namespace qv::scanner {

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes backwards.
    virtual qint64 nowMs() = 0;
};

class SteadyClock final : public Clock {
  public:
    qint64 nowMs() override;
};

} // namespace qv::scanner
