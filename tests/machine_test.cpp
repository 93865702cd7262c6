// The machine's device wiring: one owner per port, and each device run at the
// first safe point at or after its next event.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "pc/machine.h"

namespace {

// Raises IRQ 5 at a set time and counts how often it was run.
struct Timer : pc::Device {
    pc::Machine& m;
    pc::Nanos due = pc::kNever;
    std::vector<pc::Nanos> runs;
    explicit Timer(pc::Machine& machine) : m(machine) { m.add_device(*this); }
    void arm(pc::Nanos t) {
        due = t;
        m.schedule(t);
    }
    pc::Nanos next_event() const override { return due; }
    void run(pc::Nanos now) override {
        runs.push_back(now);
        due = pc::kNever;
        m.pic().raise(5);
    }
};

struct Probe : pc::Device {
    uint8_t last_out = 0;
    uint8_t in(uint16_t port) override { return uint8_t(port); }
    void out(uint16_t, uint8_t v) override { last_out = v; }
};

TEST(MachineWiring, APortHasOneOwner) {
    pc::Machine m;
    Probe probe;
    m.ports().claim(0x300, 4, probe);
    EXPECT_EQ(m.in(0x302), 0x02);
    m.out(0x303, 0x5A);
    EXPECT_EQ(probe.last_out, 0x5A);
    EXPECT_EQ(m.in(0x304), 0xFF);  // just past the range: nobody's
    Probe other;
    EXPECT_THROW(m.ports().claim(0x303, 2, other), pc::PortConflict);
    EXPECT_THROW(m.ports().claim(0xFFFF, 2, other), pc::PortConflict);
    try {
        m.ports().claim(0x3D0, 16, other);
        ADD_FAILURE() << "a claim over the VGA's port was taken";
    } catch (const pc::PortConflict& e) {
        EXPECT_STREQ(e.what(), "a device's ports 3D0h-3DFh overlap the VGA's (3DAh)");
    }
    EXPECT_EQ(m.in(0x305), 0xFF);  // a refused claim takes no port
}

TEST(MachineWiring, ADeviceRunsAtTheFirstSafePointAtItsEvent) {
    pc::Machine m;
    Timer timer(m);
    int taken = 0;
    pc::FarAddr handler{0x2000, 0x0010};
    m.register_code(handler, [&](pc::Regs&) {
        ++taken;
        m.out(0x20, 0x20);
    });
    m.memory().set_vector(0x0D, handler);
    m.out(0x21, uint8_t(m.in(0x21) & ~0x20));  // unmask IRQ 5

    pc::Nanos start = m.clock().now();
    timer.arm(start + pc::Nanos{10'500});  // ten and a half bus accesses away
    for (int i = 0; i < 10; ++i) m.in(0x80);
    EXPECT_TRUE(timer.runs.empty());
    m.in(0x80);
    ASSERT_EQ(timer.runs.size(), 1u);
    EXPECT_GE(timer.runs[0], start + pc::Nanos{10'500});
    EXPECT_LT(timer.runs[0], start + pc::Nanos{10'500} + pc::kBusCost);
    EXPECT_EQ(taken, 1);

    // With interrupts off the device still runs, its request waits for STI.
    m.cli();
    timer.arm(m.clock().now());
    m.in(0x80);
    EXPECT_EQ(timer.runs.size(), 2u);
    EXPECT_EQ(taken, 1);
    m.sti();
    EXPECT_EQ(taken, 2);
}

// INT n runs its handler with interrupts off and leaves the flag as it
// found it, also when the machine is switched off inside the handler.
TEST(MachineWiring, AnInterruptLeavesTheFlagAsItFoundIt) {
    for (const bool enabled : {true, false})
        for (const bool switched_off : {false, true}) {
            pc::Machine m;
            const pc::FarAddr handler{0x2000, 0x0020};
            bool inside = true;
            m.register_code(handler, [&](pc::Regs&) {
                inside = m.interrupts_enabled();
                if (switched_off) m.power_off();
                m.in(0x80);  // a safe point: throws once switched off
            });
            m.memory().set_vector(0x60, handler);
            if (!enabled) m.cli();
            pc::Regs r{};
            if (switched_off) EXPECT_THROW(m.interrupt(0x60, r), pc::PowerOff);
            else m.interrupt(0x60, r);
            EXPECT_FALSE(inside);
            EXPECT_EQ(m.interrupts_enabled(), enabled) << "enabled " << enabled << ", switched off " << switched_off;
        }
}

// On the host's clock a bus access still takes its microsecond: a program
// polling a port sees time move on even where the host's clock is coarse or
// stands still, but never runs far ahead of the host.
TEST(RealTimeClock, EachChargeMovesTimeOnButNotFarAheadOfTheHost) {
    // The host's time as the clock counts it lies between two counts, one
    // started before the clock and one after: however long a busy host
    // takes between the three starts, the first is never behind the clock's
    // own count and the second never ahead of it.
    const auto early = std::chrono::steady_clock::now();
    pc::Clock clock(false);
    const auto late = std::chrono::steady_clock::now();
    const auto since = [](auto t0) { return pc::Nanos(std::chrono::steady_clock::now() - t0); };
    pc::Nanos last = clock.now();
    for (int i = 0; i < 100'000; ++i) {
        const pc::Nanos before = since(late);
        const pc::Nanos t = clock.charge(pc::kBusCost);
        const bool at_most_ahead = t >= before + pc::Clock::kMostAhead;
        ASSERT_TRUE(t - last >= pc::kBusCost || at_most_ahead) << "access " << i;
        ASSERT_LE(t, since(early) + pc::Clock::kMostAhead) << "access " << i;
        last = t;
    }
    EXPECT_GE(clock.now(), last) << "a reading never goes back";
}

TEST(MachineWiring, IdleWaitsNoLongerThanTheNextDeviceEvent) {
    pc::Machine m;
    Timer timer(m);
    pc::Nanos at = m.clock().now() + pc::Nanos{300'000};  // well before the next pump and retrace
    timer.arm(at);
    m.idle();
    ASSERT_EQ(timer.runs.size(), 1u);
    EXPECT_LT(timer.runs[0], at + 2 * pc::kBusCost);
}

}  // namespace
