#include "pc/clock.h"

#include <thread>

namespace pc {

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {}

Nanos RealClock::now() const {
    return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now() - start_);
}

void RealClock::wait_until(Nanos t) {
    std::this_thread::sleep_until(start_ + t);
}

}  // namespace pc
