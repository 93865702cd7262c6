/*
 * Checks the TWL palette routines against the emulated VGA's DAC: single colours, whole palettes,
 * the colour search and the fades. A test typically puts a known palette in the DAC, calls a
 * routine and compares all 768 components with what it expects. Fades are also timed, in retrace
 * starts counted from the machine's own clock, so the results do not depend on the host's speed. A
 * palette holds red, green and blue for each colour in turn, so colour c begins at index 3 * c.
 */
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using Palette = std::array<uint8_t, 768>;

struct PaletteTest : MachineTest {
    // Sets the DAC directly on the device, so a starting palette does not depend on the routines
    // under test.
    void load(const Palette& p) {
        for (int c = 0; c < 256; ++c) machine->vga().set_dac(c, p[3 * c], p[3 * c + 1], p[3 * c + 2]);
    }
    Palette dac() { return machine->vga().dac(); }
    // Retrace starts that have passed by now: start k lies at (k + 1) frames
    // minus the retrace length.
    int64_t retraces() {
        // Start k has passed once now + retrace length reaches (k + 1) frames, so the whole
        // quotient is the count. With a frame of 100 and a retrace of 10, time 89 gives 0 and time
        // 90 gives 1.
        return (machine->clock().now().count() + pc::kRetraceLength.count()) / pc::kFramePeriod.count();
    }
    template <class F>
    int64_t passes(F&& fade) {
        int64_t before = retraces();
        fade();
        return retraces() - before;
    }
};

Palette filled(uint8_t r, uint8_t g, uint8_t b) {
    Palette p;
    for (int c = 0; c < 256; ++c) p[3 * c] = r, p[3 * c + 1] = g, p[3 * c + 2] = b;
    return p;
}

Palette ramp() {
    Palette p;
    // 7 and 64 share no factor, so the values run through all of 0 to 63 before repeating. Index 9
    // is the first to hold 63.
    for (int i = 0; i < 768; ++i) p[i] = uint8_t(i * 7 % 64);
    return p;
}

TEST_F(PaletteTest, SetcolAndGetcolGoThroughTheDac) {
    TWLsetcol(7, 10, 20, 30);
    // 0x150 is cut to 0x50 and then to 0x10, 0x7F becomes 63, and 64 becomes 0.
    TWLsetcol(8, 0x150, 0x7F, 64);  // low byte sent, the DAC keeps six bits
    EXPECT_EQ(dac()[21], 10);
    EXPECT_EQ(dac()[23], 30);
    int16_t r = -1, g = -1, b = -1;
    TWLgetcol(7, &r, &g, &b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    TWLgetcol(8, &r, &g, &b);
    EXPECT_EQ(r, 0x10);
    EXPECT_EQ(g, 63);
    EXPECT_EQ(b, 0);
}

TEST_F(PaletteTest, SetpalGetpalAndClearpal) {
    const Palette p = ramp();
    TWLsetpal(p.data());
    EXPECT_EQ(dac(), p);
    Palette got{};
    TWLgetpal(got.data());
    EXPECT_EQ(got, p);
    TWLclearpal();
    TWLgetpal(got.data());
    EXPECT_EQ(got, Palette{});
}

struct FindCase {
    const char* name;
    std::vector<std::array<int, 4>> colours;  // colour, r, g, b over a field of `field`
    int field;
    int16_t r, g, b;
    int16_t expected;
};

TEST_F(PaletteTest, FindcolUsesTheDominanceTestInDacOrder) {
    // In the first case colour 5 is off by 2, 2, 2 and colour 9 by 0, 0, 8: two exact components
    // do not make up for one that is farther off. In the fourth, red 100 is 100 away from the
    // black field but only 37 from colour 77. In the last nothing comes within 64, and the answer
    // is 0.
    const FindCase cases[] = {
        {"farther in one component loses", {{5, 10, 10, 10}, {9, 12, 12, 20}}, 63, 12, 12, 12, 5},
        {"ties go to the higher colour", {{20, 30, 30, 30}, {40, 30, 30, 30}}, 63, 30, 30, 30, 40},
        {"a later colour must beat every best difference", {{3, 0, 0, 0}, {4, 1, 60, 1}}, 63, 0, 0, 0, 3},
        {"out-of-range argument: nothing within 64 until colour 77", {{77, 63, 0, 0}}, 0, 100, 0, 0, 77},
        {"out-of-range argument: nothing within 64 at all", {}, 0, 200, 0, 0, 0},
    };
    for (const FindCase& fc : cases) {
        Palette p = filled(uint8_t(fc.field), uint8_t(fc.field), uint8_t(fc.field));
        for (auto [c, r, g, b] : fc.colours) p[3 * c] = uint8_t(r), p[3 * c + 1] = uint8_t(g), p[3 * c + 2] = uint8_t(b);
        load(p);
        EXPECT_EQ(TWLfindcol(fc.r, fc.g, fc.b), fc.expected) << fc.name;
    }
}

struct FadeCase {
    const char* name;
    Palette from, to, expected;
    int64_t passes;
};

// The pass count is the largest difference between the two palettes plus one, because the fade
// ends on a pass that finds nothing left to change.
TEST_F(PaletteTest, FadeinRunsOnePassPerRetraceUntilNothingChanges) {
    Palette off_by_5 = ramp();
    // Moves towards the middle so the value stays within 0 to 63. Here ramp()[100] is 60 and
    // becomes 55, which takes 5 changing passes and a final one.
    off_by_5[100] = uint8_t(off_by_5[100] < 32 ? off_by_5[100] + 5 : off_by_5[100] - 5);
    // Mod 64 these are 63, 0 and 1. The fade has to compare with the reduced values, since the DAC
    // can never reach the full ones and the loop would not end.
    Palette too_bright = filled(0x7F, 64, 0xC1);  // targets above 63 are taken mod 64
    const FadeCase cases[] = {
        {"already equal: one pass", ramp(), ramp(), ramp(), 1},
        {"black to a 63 component: 64 passes", filled(0, 0, 0), filled(63, 10, 0), filled(63, 10, 0), 64},
        {"one component off by 5", off_by_5, ramp(), ramp(), 6},
        {"targets above 63 end", filled(0, 0, 0), too_bright, filled(63, 0, 1), 64},
    };
    for (const FadeCase& fc : cases) {
        load(fc.from);
        EXPECT_EQ(passes([&] { TWLfadein(fc.to.data()); }), fc.passes) << fc.name;
        EXPECT_EQ(dac(), fc.expected) << fc.name;
    }
}

TEST_F(PaletteTest, FadetoReachesOneColourFromAnyPalette) {
    load(ramp());
    EXPECT_EQ(passes([] { TWLfadeto(0, 0, 0); }), 64);  // the ramp's brightest component is 63
    EXPECT_EQ(dac(), filled(0, 0, 0));
    // The target works out as 20, 30, 40. From black the farthest component needs 40 passes, and
    // the closing one makes 41.
    EXPECT_EQ(passes([] { TWLfadeto(0x100 + 20, 30, 40 + 64); }), 41);  // low byte, six bits
    EXPECT_EQ(dac(), filled(20, 30, 40));
}

TEST_F(PaletteTest, StepRoutinesMoveOneUnitPerCallAndAlwaysWait) {
    Palette target = ramp();
    Palette start = target;
    // ramp()[300] is 52, so the start is 57 and the fade has to go down, one unit for each of the
    // five calls.
    start[300] = uint8_t(target[300] + 5 > 63 ? target[300] - 5 : target[300] + 5);
    load(start);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(dac(), target);
        EXPECT_EQ(passes([&] { TWLfadeinstep(target.data()); }), 1);
    }
    EXPECT_EQ(dac(), target);
    // With nothing left to change, a step still takes one retrace, so a loop built on it keeps its
    // pace.
    EXPECT_EQ(passes([&] { TWLfadeinstep(target.data()); }), 1);
    EXPECT_EQ(dac(), target);

    load(ramp());
    EXPECT_EQ(passes([] { TWLfadetostep(63, 63, 63); }), 1);
    const Palette before = ramp(), after = dac();
    for (int i = 0; i < 768; ++i) EXPECT_EQ(after[i], before[i] == 63 ? 63 : before[i] + 1) << i;
}

TEST_F(PaletteTest, AFadePassStartsAtARetraceStart) {
    // Starting inside a retrace matters: a step that only checked whether a retrace is on would go
    // ahead at once, and the count would not move.
    TWLwait(1);  // inside a retrace now
    const int64_t before = retraces();
    load(ramp());
    TWLfadeinstep(ramp().data());
    EXPECT_EQ(retraces(), before + 1);  // not the retrace already running
}

TEST_F(PaletteTest, TextFormsTakeTheBufferAsText) {
    const Palette p = ramp();
    std::string text(p.begin(), p.end());
    TWLsetpal(std::string_view(text));
    EXPECT_EQ(dac(), p);

    TWLclearpal();
    // One byte short is enough to be refused. All three calls must leave the cleared DAC black.
    TWLsetpal(std::string_view(text).substr(0, 767));  // too short: not a palette
    TWLfadein(std::string_view(text).substr(0, 10));
    TWLfadeinstep(std::string_view(text).substr(0, 10));
    EXPECT_EQ(dac(), Palette{});

    TWLfadeinstep(std::string_view(text));
    EXPECT_EQ(dac()[1], 1);  // ramp()[1] is 7: one unit up

    TWLsetpal(p.data());
    // A string that is too short grows to 768 bytes, while a longer one keeps its length and
    // whatever lies past the palette.
    std::string got = "short";
    TWLgetpal(got);
    ASSERT_EQ(got.size(), 768u);
    EXPECT_TRUE(std::equal(p.begin(), p.end(), got.begin()));
    std::string longer(800, 'x');
    TWLgetpal(longer);
    EXPECT_TRUE(std::equal(p.begin(), p.end(), longer.begin()));
    EXPECT_EQ(longer.substr(768), std::string(32, 'x'));
}

}  // namespace
