#include "pc/clock.h"

#include <thread>

namespace pc {

Clock::Clock(bool virtual_time) : virtual_(virtual_time), start_(std::chrono::steady_clock::now()) {}

Nanos Clock::host_now() const {
    return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now() - start_);
}

void Clock::wait_until(Nanos t) {
    if (virtual_) {
        if (t > now_) now_ = t;
    } else {
        std::this_thread::sleep_until(start_ + t);
    }
}

}  // namespace pc
