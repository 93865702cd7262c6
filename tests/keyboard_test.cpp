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

// ---- typematic repeat ----

using namespace std::chrono_literals;

struct Byte {
    pc::Nanos time;
    uint8_t value;
};

// Every byte port 60h gives a handler of IRQ 1, with its time after the
// press, while `key` is held for `hold` (with `with` pressed 10 ms before
// and released after it) and for a second after; repeat after `cfg`.
std::vector<Byte> hold(pc::KeyCode key, pc::Nanos hold, std::vector<pc::KeyCode> with = {}, pc::KeyboardConfig cfg = {}) {
    pc::MachineConfig mc;
    mc.keyboard = cfg;
    pc::Machine m(mc);
    std::vector<Byte> seen;
    m.register_code({0x3000, 0}, [&](pc::Regs&) {
        seen.push_back({m.clock().now(), m.in(0x60)});
        m.out(0x20, 0x20);
    });
    m.memory().set_vector(9, {0x3000, 0});
    auto run_for = [&](pc::Nanos d) {
        const pc::Nanos end = m.clock().now() + d;
        while (m.clock().now() < end) m.idle();
    };
    run_for(1s);
    for (pc::KeyCode k : with) m.keyboard().press(k);
    run_for(10ms);
    const size_t before = seen.size();
    const pc::Nanos pressed = m.clock().now();
    m.keyboard().press(key);
    m.service_call();  // a safe point: the make goes out at once
    run_for(hold);
    m.keyboard().release(key);
    for (pc::KeyCode k : with) m.keyboard().release(k);
    run_for(1s);
    seen.erase(seen.begin(), seen.begin() + long(before));
    for (Byte& b : seen) b.time -= pressed;
    return seen;
}

std::vector<uint8_t> values(const std::vector<Byte>& bytes) {
    std::vector<uint8_t> v;
    for (const Byte& b : bytes) v.push_back(b.value);
    return v;
}

// `times` copies of `bytes`, one after another.
std::vector<uint8_t> times(int times, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> v;
    for (int i = 0; i < times; ++i) v.insert(v.end(), bytes.begin(), bytes.end());
    return v;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Held 2 s: the make code at once, again after 500 ms and then every 91.7 ms
// (17 repeats: at 500 + 16 x 91.74 = 1,968 ms the last), the break at release.
TEST(Typematic, AKeyHeldTwoSecondsRepeatsAtThePcRate) {
    const pc::KeyCode lshift{0x2A}, ctrl{0x1D}, alt{0x38};
    struct Case {
        const char* what;
        pc::KeyCode key;
        std::vector<pc::KeyCode> with;
        std::vector<uint8_t> make, repeat, release;
    } cases[] = {
        {"ordinary key A", {0x1E}, {}, {0x1E}, {0x1E}, {0x9E}},
        {"grey Up with its prefix", {0x48, true}, {}, {0xE0, 0x48}, {0xE0, 0x48}, {0xE0, 0xC8}},
        {"left Shift", lshift, {}, {0x2A}, {0x2A}, {0xAA}},
        {"right Ctrl", {0x1D, true}, {}, {0xE0, 0x1D}, {0xE0, 0x1D}, {0xE0, 0x9D}},
        {"Print Screen", pc::kPrintScreen, {}, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
        {"Shift+Print Screen", pc::kPrintScreen, {lshift}, {0xE0, 0x37}, {0xE0, 0x37}, {0xE0, 0xB7}},
        {"Alt+Print Screen is SysRq", pc::kPrintScreen, {alt}, {0x54}, {0x54}, {0xD4}},
        {"Pause never repeats nor breaks", pc::kPause, {}, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}, {}},
        {"Ctrl+Pause is Break", pc::kPause, {ctrl}, {0xE0, 0x46, 0xE0, 0xC6}, {}, {}},
    };
    const pc::Nanos delay = 500ms, period{91'743'119};
    for (const Case& c : cases) {
        const std::vector<Byte> seen = hold(c.key, 2s, c.with);
        const int repeats = c.repeat.empty() ? 0 : 17;
        // The modifiers' own break codes come after the key's.
        std::vector<uint8_t> after;
        for (pc::KeyCode k : c.with) after.push_back(uint8_t(k.scan | 0x80));
        EXPECT_EQ(values(seen), c.make + times(repeats, c.repeat) + c.release + after) << c.what;
        if (seen.size() < c.make.size() + size_t(repeats) * c.repeat.size()) continue;
        EXPECT_LT(seen.front().time, 10us) << c.what;
        for (int k = 0; k < repeats; ++k) {
            const Byte& first = seen[c.make.size() + size_t(k) * c.repeat.size()];
            EXPECT_GE(first.time, delay + k * period) << c.what << ": repeat " << k;
            EXPECT_LT(first.time, delay + k * period + 10us) << c.what << ": repeat " << k;
        }
    }
}

TEST(Typematic, OnlyTheKeyPressedLastRepeatsAndOnlyPastTheDelay) {
    struct Case {
        const char* what;
        pc::Nanos hold;
        pc::KeyboardConfig cfg;
        int repeats;
    } cases[] = {
        {"let go before the delay", 499ms, {}, 0},
        {"let go just after it", 501ms, {}, 1},
        {"repeat off", 2s, {.repeat = false}, 0},
        {"250 ms, 30 a second", 1s, {.repeat_delay = 250ms, .repeat_period = pc::Nanos{33'333'333}}, 23},
    };
    for (const Case& c : cases)
        EXPECT_EQ(values(hold({0x1E}, c.hold, {}, c.cfg)), std::vector<uint8_t>(size_t(1 + c.repeats), 0x1E) + std::vector<uint8_t>{0x9E})
            << c.what;

    // Shift held first: the A pressed after it repeats, Shift does not again.
    EXPECT_EQ(values(hold({0x1E}, 550ms, {{0x2A}})), (std::vector<uint8_t>{0x1E, 0x1E, 0x9E, 0xAA}));
}

TEST(Typematic, ALaterKeyTakesTheRepeatOverAndItsReleaseEndsIt) {
    pc::Machine m;
    std::vector<uint8_t> seen;
    m.register_code({0x3000, 0}, [&](pc::Regs&) {
        seen.push_back(m.in(0x60));
        m.out(0x20, 0x20);
    });
    m.memory().set_vector(9, {0x3000, 0});
    auto run_for = [&](pc::Nanos d) {
        const pc::Nanos end = m.clock().now() + d;
        while (m.clock().now() < end) m.idle();
    };
    m.keyboard().press(0x1E);  // A: repeats from 500 ms
    run_for(550ms);
    m.keyboard().press(0x1F);  // S: repeats 500 ms after its press, A no more
    run_for(550ms);
    m.keyboard().release(0x1F);  // A is still held but does not repeat again
    run_for(1s);
    m.keyboard().release(0x1E);
    run_for(10ms);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x1E, 0x1E, 0x1F, 0x1F, 0x9F, 0x9E}));
}

TEST(Typematic, ANeglectedKeyboardKeepsAtMostItsBufferOfRepeats) {
    pc::Machine m;
    m.memory().set_vector(9, {0x3000, 0});  // nothing reads port 60h
    m.keyboard().press(0x48, true);
    const pc::Nanos end = m.clock().now() + 60s;
    while (m.clock().now() < end) m.idle();
    m.keyboard().release(0x48, true);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 100 && !m.keyboard().idle(); ++i) bytes.push_back(m.in(0x60)), m.idle();
    // E0 waits in the output buffer; behind it 48 and seven repeats fill 15
    // of the keyboard's 16 bytes, and the break comes after them.
    EXPECT_EQ(bytes, (times(8, {0xE0, 0x48}) + std::vector<uint8_t>{0xE0, 0xC8}));
}
