/*
 * Feeds scan codes to the emulated keyboard and checks them at each place a program can see them:
 * port 60h behind IRQ 1, the BIOS key buffer and the BIOS flag byte. Keys are queued first, settle
 * then lets the machine deliver them, and the results are read after that. Every test gets a fresh
 * machine from the fixture, so no key or lock state carries over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"

namespace {

struct Keyboard : ::testing::Test {
    pc::Machine m;
    // An idle call waits no longer than the next device event, so a queue of bytes needs many of
    // them. The longest queue here is 40 bytes, from 20 presses and 20 releases.
    void settle() {
        for (int i = 0; i < 100; ++i) m.idle();
    }
};

TEST_F(Keyboard, BytesReachPort60ThroughIrq1) {
    std::vector<uint8_t> seen;
    m.register_code({0x3000, 0}, [&](pc::Regs&) {
        seen.push_back(m.in(0x60));
        // End of interrupt: while IRQ 1 stays in service the controller holds back the next one,
        // and the remaining bytes would not arrive.
        m.out(0x20, 0x20);
    });
    m.memory().set_vector(9, {0x3000, 0});
    m.keyboard().press(0x48, true);   // grey up arrow
    m.keyboard().release(0x48, true);
    settle();
    // A grey key sends E0 before its code, and a release sets bit 7: 0x48 + 0x80 = 0xC8.
    EXPECT_EQ(seen, (std::vector<uint8_t>{0xE0, 0x48, 0xE0, 0xC8}));
}

// A key pressed while IRQ 1 is held back reaches the handler once, when it is let through.
TEST_F(Keyboard, BlockedIrqWaitsUntilUnblocked) {
    struct Case {
        const char* what;
        void (*block)(pc::Machine&);
        void (*unblock)(pc::Machine&);
    } cases[] = {
        {"interrupts off", [](pc::Machine& m) { m.cli(); }, [](pc::Machine& m) { m.sti(); }},
        {"IRQ 1 masked in the controller", [](pc::Machine& m) { m.out(0x21, uint8_t(m.in(0x21) | 0x02)); },
         [](pc::Machine& m) { m.out(0x21, uint8_t(m.in(0x21) & ~0x02)); }},
    };
    for (const Case& c : cases) {
        int calls = 0;
        // Registered again in each round because the lambda holds a reference to this round's
        // calls.
        m.register_code({0x3000, 0}, [&](pc::Regs&) { ++calls; m.in(0x60); m.out(0x20, 0x20); });
        m.memory().set_vector(9, {0x3000, 0});
        c.block(m);
        m.keyboard().press(0x1E);
        settle();
        EXPECT_EQ(calls, 0) << c.what;
        c.unblock(m);
        settle();
        EXPECT_EQ(calls, 1) << c.what;
    }
}

TEST_F(Keyboard, BiosBufferGetsCharactersAndScanCodes) {
    m.keyboard().press(0x1E);            // a
    m.keyboard().release(0x1E);
    m.keyboard().press(0x2A);            // left shift
    m.keyboard().press(0x1E);            // A
    m.keyboard().release(0x1E);
    m.keyboard().release(0x2A);
    m.keyboard().press(0x3B);            // F1: extended, character 0
    m.keyboard().press(0x4B, true);      // grey left arrow
    m.keyboard().press(0x1C);            // Enter
    settle();
    pc::Bios& bios = m.bios();
    // The high byte is the scan code and the low byte the character: 1E with 61h for a, then 1E
    // with 41h under shift. Releases and the shift key itself leave no entry.
    EXPECT_EQ(bios.key_read(), 0x1E61);
    EXPECT_EQ(bios.key_read(), 0x1E41);
    EXPECT_EQ(bios.key_read(), 0x3B00);
    EXPECT_EQ(bios.key_read(), 0x4B00);
    EXPECT_EQ(bios.key_read(), 0x1C0D);
    EXPECT_FALSE(bios.key_peek());
}

TEST_F(Keyboard, FlagByteFollowsShiftAndLocks) {
    m.keyboard().press(0x2A);
    settle();
    EXPECT_EQ(m.memory().read8(pc::kBiosDataSeg, pc::kBdaKeyFlags) & 0x02, 0x02);
    m.keyboard().release(0x2A);
    m.keyboard().press(0x3A);  // Caps Lock toggles on press
    m.keyboard().release(0x3A);
    settle();
    uint8_t flags = m.memory().read8(pc::kBiosDataSeg, pc::kBdaKeyFlags);
    EXPECT_EQ(flags & 0x02, 0);
    EXPECT_EQ(flags & 0x40, 0x40);
}

TEST_F(Keyboard, FullBufferDropsKeys) {
    for (int i = 0; i < 20; ++i) {
        m.keyboard().press(0x1E);
        m.keyboard().release(0x1E);
    }
    settle();
    // 20 presses less the 15 kept; the releases do not count as dropped keys.
    EXPECT_EQ(m.bios().keys_dropped(), 5u);  // 15 keys fit
    int n = 0;
    while (m.bios().key_peek()) {
        m.bios().key_read();
        ++n;
    }
    EXPECT_EQ(n, 15);
}

}  // namespace
