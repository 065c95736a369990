#include "scanner/clock.h"

#include <chrono>

namespace qv::scanner {

qint64 SteadyClock::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace qv::scanner
