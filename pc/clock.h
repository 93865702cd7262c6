// Machine time. Everything in the virtual PC is timed in integer nanoseconds.
#pragma once
#include <chrono>
#include <cstdint>

namespace pc {

using Nanos = std::chrono::nanoseconds;

// 1 µs: what one ISA bus access (a port read or write) or one service call costs
// on virtual time.
inline constexpr Nanos kBusCost{1000};

class Clock {
public:
    virtual ~Clock() = default;
    virtual Nanos now() const = 0;
    // Charges the cost of one bus access or service call.
    virtual void charge(Nanos cost) = 0;
    // Blocks (real) or jumps (virtual) until `t`; never goes backwards.
    virtual void wait_until(Nanos t) = 0;
    virtual bool is_virtual() const = 0;
};

// Deterministic time: advances only through charges and waits.
class VirtualClock final : public Clock {
public:
    Nanos now() const override { return now_; }
    void charge(Nanos cost) override { now_ += cost; }
    void wait_until(Nanos t) override { if (t > now_) now_ = t; }
    bool is_virtual() const override { return true; }
private:
    Nanos now_{0};
};

// Host monotonic time since the machine was built; waiting sleeps.
class RealClock final : public Clock {
public:
    RealClock();
    Nanos now() const override;
    void charge(Nanos) override {}
    void wait_until(Nanos t) override;
    bool is_virtual() const override { return false; }
private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace pc
