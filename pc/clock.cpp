#include "pc/clock.h"

#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace pc {

Clock::Clock(bool virtual_time) : virtual_(virtual_time), start_(std::chrono::steady_clock::now()) {}

Nanos Clock::host_now() const {
    return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now() - start_);
}

void Clock::hold() {
    if (virtual_ || held_) return;
    held_at_ = host_now();
    held_ = true;
}

void Clock::release() {
    if (!held_) return;
    held_ = false;
    // Machine time goes on from where it stood.
    start_ += host_now() - held_at_;
}

void Clock::wait_until(Nanos t) {
    if (virtual_) {
        if (t > now_) now_ = t;
    } else {
#ifdef __EMSCRIPTEN__
        // In the browser one sleep to the moment, the page's events running
        // meanwhile (a thread would only spin). The browser's clock reads
        // coarse (to a tenth of a millisecond), so on waking it may still
        // read a little before `t`: machine time is `t` all the same, or a
        // wait for an edge would see the state before the edge once more.
        Nanos left = t - host_now();
        if (left > Nanos{0}) emscripten_sleep(unsigned((left.count() + 999'999) / 1'000'000));
        now_ = std::max(now_, t);
#else
        std::this_thread::sleep_until(start_ + t);
#endif
    }
}

}  // namespace pc
