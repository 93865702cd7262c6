// The mouse driver on INT 33h: its functions, its events through IRQ 4 to a
// program's handler, and motion in mickeys.
#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"

namespace {

struct MouseDriver : ::testing::Test {
    pc::Machine m;
    std::vector<pc::Regs> events;
    static constexpr pc::FarAddr kHandler{0x3000, 0};

    // Loads the registers, issues INT 33h and returns them as the driver left them. AX picks the
    // function going in and may carry its answer coming out.
    pc::Regs call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0) {
        pc::Regs r;
        r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx, r.es = es;
        m.interrupt(0x33, r);
        return r;
    }
    void settle() {
        for (int i = 0; i < 20; ++i) m.idle();
    }
    // Function 0 resets the driver, answering FFFFh for present and 2 for the buttons. The tests
    // count on the position it leaves, 320 across and 100 down.
    void SetUp() override {
        m.register_code(kHandler, [this](pc::Regs& r) { events.push_back(r); });
        pc::Regs r = call(0x0000);
        ASSERT_EQ(r.ax, 0xFFFF);
        ASSERT_EQ(r.bx, 2);
    }
};

TEST_F(MouseDriver, ResetCentresAndFunction3Reports) {
    pc::Regs r = call(0x0003);
    EXPECT_EQ(r.cx, 320);
    EXPECT_EQ(r.dx, 100);
    EXPECT_EQ(r.bx, 0);
    EXPECT_EQ(m.pic().mask() & 0x10, 0) << "IRQ 4 let through";
}

TEST_F(MouseDriver, EventsReachTheHandlerWithTheirConditionsAndMask) {
    // The mask 0x0A is 0x02 + 0x08, so the move and the left release cause no call. The move still
    // counts: the first event reports column 324 and 4 mickeys.
    call(0x000C, 0, 0x0A, kHandler.off, kHandler.seg);  // left down, right down only
    m.mouse().move(4, 0);
    m.mouse().press(pc::Mouse::kLeft);
    m.mouse().release(pc::Mouse::kLeft);
    m.mouse().press(pc::Mouse::kRight);
    settle();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].ax, 0x02);
    EXPECT_EQ(events[0].bx, 1);
    EXPECT_EQ(events[0].cx, 324);
    EXPECT_EQ(events[0].si, 4) << "mickeys so far";
    EXPECT_EQ(events[1].ax, 0x08);
    EXPECT_EQ(events[1].bx, 2);
    EXPECT_EQ(m.pic().in_service(), 0) << "each interrupt ended";
}

TEST_F(MouseDriver, MotionKeepsWhatTheRatioHasNotTurnedIntoUnitsYet) {
    call(0x000C, 0, 0x1F, kHandler.off, kHandler.seg);
    // Each move of 3 mickeys is worth 1.5 units. Dropping the half every time would end at 6 units
    // after six moves instead of 9.
    call(0x000F, 0, 16, 16);  // 16 mickeys per 8 units
    for (int i = 0; i < 6; ++i) {
        m.mouse().move(3, -3);
        settle();
    }
    pc::Regs r = call(0x0003);
    EXPECT_EQ(r.cx, 320 + 9);  // 18 mickeys: 9 units, none lost
    EXPECT_EQ(r.dx, 100 - 9);
    call(0x000F, 0, 0, 0);  // a ratio of 0 keeps the old one
    m.mouse().move(2, 0);
    settle();
    EXPECT_EQ(call(0x0003).cx, 320 + 10);
}

TEST_F(MouseDriver, RangesClampAndSwapTheirEnds) {
    // Both ranges come with the larger end first. Column 320 lies within 100 to 400 and stays,
    // while row 100 is pulled down to 50, the upper end of 20 to 50.
    call(0x0007, 0, 400, 100);
    call(0x0008, 0, 50, 20);
    pc::Regs r = call(0x0003);
    EXPECT_EQ(r.cx, 320);
    EXPECT_EQ(r.dx, 50);
    // Setting the position is clamped too: 0, 0 lands on the lower ends.
    call(0x0004, 0, 0, 0);
    r = call(0x0003);
    EXPECT_EQ(r.cx, 100);
    EXPECT_EQ(r.dx, 20);
}

TEST_F(MouseDriver, WithInterruptsOffEventsWait) {
    call(0x000C, 0, 0x01, kHandler.off, kHandler.seg);
    m.cli();
    m.mouse().move(1, 1);
    settle();
    EXPECT_TRUE(events.empty());
    // The waiting interrupt is taken inside sti itself, so no settle is needed before the check.
    m.sti();
    EXPECT_EQ(events.size(), 1u);
}

// Motion that waits is summed; a flood of it, or one huge move from a front
// end, takes the pointer to the end of its range and wraps nothing.
TEST_F(MouseDriver, FloodsOfMotionRunToTheEdgeOfTheRange) {
    struct Case {
        int moves, dx, dy;
        uint16_t want_x, want_y;
    } cases[] = {
        {8193, 32767, 0, 639, 100},     // past INT_MAX once turned into units
        {65537, 32767, -32768, 639, 0}, // past INT_MAX as mickeys
        {65537, -32768, 32767, 0, 199},
        {1, 2147483647, -2147483647 - 1, 639, 0},
        {3, -2147483647 - 1, 2147483647, 0, 199},
    };
    for (const Case& c : cases) {
        call(0x0004, 0, 320, 100);
        m.cli();
        for (int i = 0; i < c.moves; ++i) m.mouse().move(c.dx, c.dy);
        m.sti();
        settle();
        pc::Regs r = call(0x0003);
        EXPECT_EQ(r.cx, c.want_x) << c.moves << " x " << c.dx;
        EXPECT_EQ(r.dx, c.want_y) << c.moves << " x " << c.dy;
    }
}

TEST(MouseDriverAbsent, TheVectorLeadsNowhere) {
    pc::MachineConfig cfg;
    cfg.mouse.installed = false;
    pc::Machine m(cfg);
    pc::Regs r;
    m.interrupt(0x33, r);
    // A present driver answers this reset call with FFFFh, so 0 tells a program that there is no
    // mouse.
    EXPECT_EQ(r.ax, 0);
    m.mouse().move(5, 5);  // nothing queued, nothing due
    EXPECT_EQ(m.mouse().next_event(), pc::kNever);
}

}  // namespace
