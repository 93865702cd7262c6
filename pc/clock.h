// Machine time. Everything in the virtual PC is timed in integer nanoseconds.
#pragma once
#include <algorithm>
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
// Real time follows the host's monotonic clock and waiting sleeps; a charge
// moves it at least that far past its last reading, never more than
// kMostAhead ahead of the host, so a port access takes a bus cycle however
// fast the host is. Where the host's clock stands still while the program
// runs (a browser page on the browser's own virtual time), the program's
// accesses still move time on, and a device's timed answer (a DSP reset's)
// comes.
class Clock {
public:
    static constexpr Nanos kMostAhead{20'000'000};  // 20 ms

    explicit Clock(bool virtual_time);

    bool is_virtual() const { return virtual_; }
    Nanos now() const {
        if (virtual_) return now_;
        const Nanos host = host_or_held();
        return host > now_ ? host : now_;
    }
    // Charges the cost of one bus access or service call; returns now().
    Nanos charge(Nanos cost) {
        if (virtual_) return now_ += cost;
        if (held_) return now();
        const Nanos host = host_now();
        now_ = std::min((host > now_ ? host : now_) + cost, host + kMostAhead);
        return now_;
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
    Nanos host_or_held() const { return held_ ? held_at_ : host_now(); }

    bool virtual_;
    Nanos now_{0};  // virtual: the time; real: the least time a reading gives
    std::chrono::steady_clock::time_point start_;
    bool held_ = false;
    Nanos held_at_{0};
};

}  // namespace pc
