// Machine time. Everything in the virtual PC is timed in integer nanoseconds.
#pragma once
#include <chrono>
#include <cstdint>

namespace pc {

using Nanos = std::chrono::nanoseconds;

// 1 µs: what one ISA bus access (a port read or write) or one service call costs
// on virtual time.
inline constexpr Nanos kBusCost{1000};

// The system timer: 1,193,182 Hz divided by 65,536, about 18.2 ticks a second.
inline constexpr int64_t kTimerHz = 1'193'182;
inline constexpr int64_t kTimerDivisor = 65536;
// Whole timer ticks from time 0 to `t`.
inline int64_t timer_ticks(Nanos t) {
    return int64_t((__int128)t.count() * kTimerHz / kTimerDivisor / 1'000'000'000);
}
// The time `ticks` timer ticks take, in seconds.
inline double timer_seconds(int64_t ticks) { return double(ticks) * double(kTimerDivisor) / double(kTimerHz); }

// Virtual time is deterministic: it advances only through charges and waits.
// Real time follows the host's monotonic clock; charges cost nothing and
// waiting sleeps.
class Clock {
public:
    explicit Clock(bool virtual_time);

    bool is_virtual() const { return virtual_; }
    Nanos now() const { return virtual_ ? now_ : held_ ? held_at_ : host_now(); }
    // Charges the cost of one bus access or service call.
    void charge(Nanos cost) {
        if (virtual_) now_ += cost;
    }
    // Blocks (real) or jumps (virtual) until `t`; never goes backwards.
    void wait_until(Nanos t);

    // Stands real time still from hold() to release(), as if the machine had
    // been switched off in between (a debugger's pause); virtual time only
    // moves by itself anyway.
    void hold();
    void release();

private:
    Nanos host_now() const;

    bool virtual_;
    Nanos now_{0};
    std::chrono::steady_clock::time_point start_;
    bool held_ = false;
    Nanos held_at_{0};
};

}  // namespace pc
