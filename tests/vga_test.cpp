#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pc/machine.h"

namespace {

struct Vga : ::testing::Test {
    pc::Machine m;
};

TEST_F(Vga, DacWriteIndexAdvancesAfterBlue) {
    m.out(0x3C8, 10);
    for (uint8_t v : {1, 2, 3, 4, 5, 6}) m.out(0x3C9, v);
    EXPECT_EQ(m.in(0x3C8), 12);
    const auto& dac = m.vga().dac();
    EXPECT_EQ(dac[30], 1);
    EXPECT_EQ(dac[33 + 2], 6);
}

TEST_F(Vga, DacKeepsSixBits) {
    m.out(0x3C8, 0);
    m.out(0x3C9, 0xFF);
    m.out(0x3C9, 64);
    m.out(0x3C9, 63);
    m.out(0x3C7, 0);
    EXPECT_EQ(m.in(0x3C9), 63);
    EXPECT_EQ(m.in(0x3C9), 0);
    EXPECT_EQ(m.in(0x3C9), 63);
}

TEST_F(Vga, DacReadIndexAutoAdvancesAndWraps) {
    m.out(0x3C8, 255);
    for (uint8_t v : {7, 8, 9, 10, 11, 12}) m.out(0x3C9, v);  // 255, then 0
    m.out(0x3C7, 255);
    uint8_t got[6];
    for (auto& g : got) g = m.in(0x3C9);
    EXPECT_EQ(got[0], 7);
    EXPECT_EQ(got[3], 10);
    EXPECT_EQ(got[5], 12);
}

TEST_F(Vga, WritingAnIndexRestartsTheComponentCount) {
    m.out(0x3C8, 5);
    m.out(0x3C9, 20);       // red of 5
    m.out(0x3C8, 6);        // restart
    m.out(0x3C9, 30);
    EXPECT_EQ(m.vga().dac()[5 * 3], 20);
    EXPECT_EQ(m.vga().dac()[6 * 3], 30);
}

TEST_F(Vga, ModeSetLoadsTheDefaultColours) {
    m.out(0x3C8, 1);
    m.out(0x3C9, 0);
    m.bios().set_mode(0x13);
    const auto& dac = m.vga().dac();
    EXPECT_EQ(dac[1 * 3 + 2], 42);                  // dark blue
    EXPECT_EQ(dac[31 * 3], 63);                     // the grey ramp ends in white
    EXPECT_EQ(dac[32 * 3 + 2], 63);                 // the hue ring starts at blue
    EXPECT_EQ(dac[40 * 3], 63);                     // red
    EXPECT_EQ(dac[248 * 3], 0);
}

// Polls 3DAh the way a retrace wait does and returns the time of the next
// retrace start.
pc::Nanos next_retrace_start(pc::Machine& m) {
    while (m.in(0x3DA) & 8) {}
    while (!(m.in(0x3DA) & 8)) {}
    return m.clock().now();
}

TEST_F(Vga, RetraceEdgesAreAbout70HzOnVirtualTime) {
    pc::Nanos a = next_retrace_start(m);
    pc::Nanos b = next_retrace_start(m);
    EXPECT_NEAR(double((b - a).count()), double(pc::kFramePeriod.count()), 5000.0);
    EXPECT_TRUE(pc::Vga::in_retrace(b));
}

TEST_F(Vga, WaitingInsideARetraceWaitsForTheNextOne) {
    pc::Nanos start = next_retrace_start(m);
    m.clock().charge(pc::Nanos{100'000});  // still inside that retrace
    ASSERT_TRUE(m.in(0x3DA) & 8);
    pc::Nanos next = next_retrace_start(m);
    EXPECT_EQ(next - start, pc::kFramePeriod);
}

TEST_F(Vga, FramesArePresentedAtEachRetraceStart) {
    for (int i = 0; i < 5; ++i) next_retrace_start(m);
    EXPECT_EQ(m.frames_presented(), 5u);
}

TEST(VgaRealTime, RetraceEdgesFollowTheHostClock) {
    pc::MachineConfig cfg;
    cfg.virtual_time = false;
    pc::Machine m(cfg);
    auto t0 = std::chrono::steady_clock::now();
    next_retrace_start(m);
    pc::Nanos a = m.clock().now();
    for (int i = 0; i < 3; ++i) next_retrace_start(m);
    pc::Nanos b = m.clock().now();
    auto host = std::chrono::steady_clock::now() - t0;
    // At least three more retraces have begun (a loaded host may wake late,
    // so more may have passed), and machine time did not run ahead of the
    // host's.
    auto starts_by = [](pc::Nanos t) {
        return (t - pc::Vga::retrace_start(0)).count() / pc::kFramePeriod.count() + 1;
    };
    EXPECT_GE(starts_by(b) - starts_by(a), 3);
    EXPECT_GE(host, std::chrono::duration_cast<std::chrono::nanoseconds>(b - a));
}

// A host that sleeps through a whole retrace (or the end of one) between two
// reads: the second read sees the edge it slept through, not the same state
// as the first, so a loop waiting for the retrace never misses one.
TEST(VgaRealTime, ReadAfterOversleepingSeesTheEdge) {
    pc::MachineConfig cfg;
    cfg.virtual_time = false;
    pc::Machine m(cfg);
    for (bool in_retrace : {false, true}) {
        while (bool(m.in(0x3DA) & 8) != in_retrace) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // two frames
        EXPECT_EQ(bool(m.in(0x3DA) & 8), !in_retrace) << (in_retrace ? "the retrace's end" : "the retrace's start");
    }
}

TEST_F(Vga, UnknownPortsReadFFAndIgnoreWrites) {
    m.out(0x3A0, 0x12);
    EXPECT_EQ(m.in(0x3A0), 0xFF);
}

}  // namespace
