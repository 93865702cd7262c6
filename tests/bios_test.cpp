// The BIOS: its translation of scan-code bytes into keyboard-buffer entries
// and the flag byte, and the tick count in the data area.
#include <gtest/gtest.h>

#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"

namespace {

using pc::kKeyCapsLock, pc::kKeyCtrl, pc::kKeyInsert, pc::kKeyLeftShift, pc::kKeyNumLock;

// One row of the table: the bytes go in order through a state that starts with `flags`. A byte
// with the top bit set is a release, so 0x9E lets go of key 0x1E. An entry in `keys` has the scan
// code in its high byte and the character in its low one: 0x1E61 is key 0x1E typing 'a' (0x61),
// while a low byte of 0 means no character.
struct KeyCase {
    const char* what;
    uint8_t flags;                    // the flag byte before the first byte
    std::vector<uint8_t> bytes;       // as the keyboard sends them
    std::vector<uint16_t> keys;       // the buffer entries they make
    uint8_t flags_after;
};

// Runs the bytes through the translation, carrying its state from byte to byte.
pc::KeyState run(const KeyCase& c, std::vector<uint16_t>& keys) {
    pc::KeyState state{c.flags};
    for (uint8_t b : c.bytes) {
        const pc::KeyStep step = pc::translate_key(state, b);
        // Releases, shifts and prefixes make no entry, so the optional is tested before it is
        // read.
        if (step.key) keys.push_back(*step.key);
        state = step.state;
    }
    return state;
}

TEST(BiosKeys, TranslationTable) {
    const uint8_t num = kKeyNumLock, caps = kKeyCapsLock;
    // Where a lock changes, the entries after it show the effect too: with Num Lock on, 0x45 turns
    // it off, so the 0x47 that follows gives 0x4700 and not 0x4737.
    const KeyCase cases[] = {
        {"a, released", num, {0x1E, 0x9E}, {0x1E61}, num},
        {"Shift+a", num, {0x2A, 0x1E, 0x9E, 0xAA}, {0x1E41}, num},
        {"Shift held", num, {0x2A}, {}, num | kKeyLeftShift},
        {"Ctrl+A", num, {0x1D, 0x1E}, {0x1E01}, num | kKeyCtrl},
        {"Ctrl+Z", num, {0x1D, 0x2C, 0x9D}, {0x2C1A}, num},
        {"Ctrl+Shift+a", num, {0x1D, 0x2A, 0x1E}, {0x1E01}, num | kKeyCtrl | kKeyLeftShift},
        {"Ctrl+1 keeps its digit", num, {0x1D, 0x02}, {0x0231}, num | kKeyCtrl},
        {"Caps Lock toggles on press", num, {0x3A, 0xBA, 0x3A, 0xBA, 0x3A, 0xBA}, {}, num | caps},
        {"Caps: a", caps, {0x1E}, {0x1E41}, caps},
        {"Caps with Shift: a", caps, {0x2A, 0x1E, 0xAA}, {0x1E61}, caps},
        {"Caps leaves digits and signs", caps, {0x02, 0x2A, 0x02, 0x1A}, {0x0231, 0x0221, 0x1A7B}, caps | kKeyLeftShift},
        {"Num Lock keypad 7, 5, ., 0", num, {0x47, 0x4C, 0x53, 0x52}, {0x4737, 0x4C35, 0x532E, 0x5230}, num},
        {"no Num Lock: keypad moves", 0, {0x47, 0x48, 0x53}, {0x4700, 0x4800, 0x5300}, 0},
        {"Num Lock with Shift: keypad moves", num, {0x2A, 0x47, 0x52}, {0x4700, 0x5200}, num | kKeyLeftShift | kKeyInsert},
        {"no Num Lock, Shift: digits", 0, {0x36, 0x47, 0x4B}, {0x4737, 0x4B34}, pc::kKeyRightShift},
        {"keypad minus and plus", 0, {0x4A, 0x4E}, {0x4A00, 0x4E00}, 0},
        {"Num Lock toggles", num, {0x45, 0xC5, 0x47}, {0x4700}, 0},
        {"Caps Lock held: its repeats toggle nothing", num, {0x3A, 0x3A, 0x3A, 0xBA}, {}, num | caps},
        {"Insert held types again, toggles once", 0, {0x52, 0x52, 0x52, 0xD2}, {0x5200, 0x5200, 0x5200}, kKeyInsert},
        {"Insert toggles on press", 0, {0x52, 0xD2, 0x52, 0xD2, 0x52}, {0x5200, 0x5200, 0x5200}, kKeyInsert},
        {"grey keys ignore Num Lock", num, {0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0x52}, {0x4800, 0x5200}, num | kKeyInsert},
        {"grey keys with the fake shifts", num, {0xE0, 0x2A, 0xE0, 0x4B, 0xE0, 0xCB, 0xE0, 0xAA, 0xE0, 0x36, 0xE0, 0xB6},
         {0x4B00}, num},
        {"keypad Enter and slash", num, {0xE0, 0x1C, 0xE0, 0x35}, {0x1C0D, 0x352F}, num},
        {"right Ctrl", num, {0xE0, 0x1D, 0x1E, 0xE0, 0x9D, 0x1E}, {0x1E01, 0x1E61}, num},
        {"Pause makes nothing and keeps Ctrl and Num Lock", num, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}, num},
        {"after Pause keys work again", num, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E}, {0x1E61}, num},
        {"Enter, Esc, Backspace, Tab, Space", 0, {0x1C, 0x01, 0x0E, 0x0F, 0x39}, {0x1C0D, 0x011B, 0x0E08, 0x0F09, 0x3920}, 0},
        {"F1 has no character", 0, {0x3B, 0xBB}, {0x3B00}, 0},
    };
    for (const KeyCase& c : cases) {
        std::vector<uint16_t> keys;
        const pc::KeyState after = run(c, keys);
        EXPECT_EQ(keys, c.keys) << c.what;
        EXPECT_EQ(after.flags, c.flags_after) << c.what;
        // Every sequence ends on a complete key, so a prefix still pending here is an error even
        // when entries and flags match.
        EXPECT_FALSE(after.e0) << c.what;
        EXPECT_EQ(after.e1_left, 0) << c.what;
    }
}

TEST(BiosKeys, PrefixesCarryToTheNextByteOnly) {
    const pc::KeyStep e0 = pc::translate_key({}, 0xE0);
    EXPECT_TRUE(e0.state.e0);
    EXPECT_FALSE(e0.key);
    EXPECT_FALSE(pc::translate_key(pc::translate_key(e0.state, 0x4B).state, 0x4B).state.e0);
    const pc::KeyStep e1 = pc::translate_key({}, 0xE1);
    // The five bytes still to come are the rest of the Pause sequence, 1D 45 E1 9D C5. Counting
    // them off keeps 0x1D from acting as Ctrl and 0x45 from toggling Num Lock.
    EXPECT_EQ(e1.state.e1_left, 5);
    EXPECT_FALSE(e1.key);
}

// ---- the tick count ----

// The first virtual time at which the count of 1,193,182 / 65,536 Hz ticks
// since the machine started reaches `ticks`.
pc::Nanos time_of_tick(uint64_t ticks) {
    // The product needs 128 bits: it passes 64 from 281,475 ticks on, and a day has 1,573,040.
    const unsigned __int128 ns = (unsigned __int128)ticks * 65536 * 1'000'000'000;
    // Rounded up to the first whole nanosecond at or after the tick: tick 1 falls at about
    // 54,925,401.15 ns, so the result is 54,925,402 and one nanosecond less is still before it.
    return pc::Nanos{int64_t((ns + 1193182 - 1) / 1193182)};
}

uint32_t tick_count(pc::Machine& m) {
    // Brings the count in the data area up to the clock before it is read; it is stored as two
    // 16-bit words, the low one first.
    m.bios().update_ticks();
    return uint32_t(m.memory().read16(pc::kBiosDataSeg, pc::kBdaTicks)) |
           uint32_t(m.memory().read16(pc::kBiosDataSeg, pc::kBdaTicks + 2)) << 16;
}

TEST(BiosTicks, CountWrapsToZeroAtMidnight) {
    pc::Machine m;
    constexpr uint32_t kTicksPerDay = 0x1800B0;
    struct {
        uint64_t tick;
        uint32_t shown;
    } cases[] = {{1, 1}, {kTicksPerDay - 1, kTicksPerDay - 1}, {kTicksPerDay, 0}, {kTicksPerDay + 1, 1},
                 {2 * kTicksPerDay + 7, 7}};
    // The cases share one machine and its clock, so their ticks have to stay in rising order.
    for (const auto& c : cases) {
        m.clock().wait_until(time_of_tick(c.tick) - pc::Nanos{1});
        // One tick less than `shown`, modulo a day: adding the day first keeps the unsigned
        // subtraction from wrapping at 0, so a shown 0 expects 1,573,039 and a shown 1 expects 0.
        EXPECT_EQ(tick_count(m), (c.shown + kTicksPerDay - 1) % kTicksPerDay) << "just before tick " << c.tick;
        m.clock().wait_until(time_of_tick(c.tick));
        EXPECT_EQ(tick_count(m), c.shown) << "at tick " << c.tick;
    }
}

}  // namespace
