// Blender maps built from a palette, each against its formula worked out
// here with a plain nearest-colour search of its own.
#include <gtest/gtest.h>

#include <tarnwell/kit/blend.hpp>

#include <functional>

#include "fixture.h"

namespace {

// A palette with every kind of colour, and duplicates (colour 0 and 16 both
// black, 7 and 200 alike) so that ties must go to the lowest index.
twl::Palette test_palette() {
    twl::Palette p;
    // A fixed seed and unsigned arithmetic, which wraps modulo 2^32, give the same palette on each
    // run. Bits 16 and up are used because the low bits of such a generator repeat quickly.
    uint32_t x = 12345;
    for (int i = 0; i < 768; ++i) {
        x = x * 1103515245u + 12345u;
        p[size_t(i)] = uint8_t((x >> 16) % 64);
    }
    // Runs after the fill, since it overwrites random values. Colour c starts at 3 * c, so 48 is
    // colour 16, 21 is colour 7 and 600 is colour 200.
    for (int k = 0; k < 3; ++k) p[size_t(k)] = p[size_t(48 + k)] = 0, p[size_t(600 + k)] = p[size_t(21 + k)];
    return p;
}

int reference_nearest(const twl::Palette& p, int r, int g, int b) {
    int best = -1, least = 1 << 30;
    for (int c = 0; c < 256; ++c) {
        const int dr = p[size_t(3 * c)] - r, dg = p[size_t(3 * c + 1)] - g, db = p[size_t(3 * c + 2)] - b;
        // The strict comparison keeps the first of equal colours. Between 6-bit colours the
        // distance is at most 3 * 63 * 63 = 11,907, so colour 0 already beats the starting value
        // and best never stays -1.
        if (dr * dr + dg * dg + db * db < least) least = dr * dr + dg * dg + db * db, best = c;
    }
    return best;
}

TEST(KitBlend, NearestColourMatchesAPlainSearch) {
    const twl::Palette p = test_palette();
    for (int r = 0; r < 64; r += 3)
        for (int g = 0; g < 64; g += 3)
            for (int b = 0; b < 64; b += 3) ASSERT_EQ(twl::nearest_colour(p, r, g, b), reference_nearest(p, r, g, b)) << r << " " << g << " " << b;
    EXPECT_EQ(twl::nearest_colour(p, 0, 0, 0), reference_nearest(p, 0, 0, 0));
    EXPECT_EQ(twl::nearest_colour(p, 0, 0, 0), 0);  // 0 and 16 are both black: the lower wins
    // The target is colour 7 itself, at distance 0 from both 7 and 200. The literal 7 checks the
    // tie rule without relying on the search above.
    EXPECT_EQ(twl::nearest_colour(p, p[21], p[22], p[23]), 7);
    EXPECT_EQ(twl::nearest_colour(p, -5, 300, 64), reference_nearest(p, 0, 63, 63));  // clamped
}

TEST(KitBlend, EveryMapIsItsFormula) {
    const twl::Palette p = test_palette();
    auto c = [&p](int i, int k) { return int(p[size_t(3 * i + k)]); };
    // The weights add up to 100 and the 50 rounds to nearest, so the result stays within 0 to 63:
    // white gives (6300 + 50) / 100 = 63.
    auto luma = [&](int i) { return (30 * c(i, 0) + 59 * c(i, 1) + 11 * c(i, 2) + 50) / 100; };
    using Formula = std::function<int(int f, int b, int k)>;
    // build fills a whole map through the toolkit; mix gives component k of the exact colour
    // wanted for the pair f, b, before any search of the palette.
    struct Case {
        const char* name;
        std::function<void(twl::BlendMap&)> build;
        Formula mix;
    };
    // Adding about half the divisor rounds to nearest: at 96, 63 over 0 gives (6048 + 127) / 255 =
    // 24. In the light maps f is a level, not a colour: 255 keeps b and 0 gives the target. Even
    // translucent 0 is no plain copy of b, because duplicates go to the lowest index: b = 16
    // yields 0.
    const Case cases[] = {
        {"translucent 0", [&](twl::BlendMap& m) { twl::translucent_map(p, 0, m); }, [&](int, int b, int k) { return c(b, k); }},
        {"translucent 96", [&](twl::BlendMap& m) { twl::translucent_map(p, 96, m); },
         [&](int f, int b, int k) { return (c(f, k) * 96 + c(b, k) * 159 + 127) / 255; }},
        {"translucent 255", [&](twl::BlendMap& m) { twl::translucent_map(p, 255, m); }, [&](int f, int, int k) { return c(f, k); }},
        {"additive", [&](twl::BlendMap& m) { twl::additive_map(p, m); },
         [&](int f, int b, int k) { return std::min(63, c(f, k) + c(b, k)); }},
        {"multiply", [&](twl::BlendMap& m) { twl::multiply_map(p, m); },
         [&](int f, int b, int k) { return (c(f, k) * c(b, k) + 31) / 63; }},
        {"light to black", [&](twl::BlendMap& m) { twl::light_map(p, 0, 0, 0, m); },
         [&](int f, int b, int k) { return (c(b, k) * f + 127) / 255; }},
        {"light to orange", [&](twl::BlendMap& m) { twl::light_map(p, 63, 40, 0, m); },
         [&](int f, int b, int k) { return (c(b, k) * f + (k == 0 ? 63 : k == 1 ? 40 : 0) * (255 - f) + 127) / 255; }},
        {"tint", [&](twl::BlendMap& m) { twl::tint_map(p, m); }, [&](int f, int b, int k) { return (c(f, k) * luma(b) + 31) / 63; }},
    };
    auto map = std::make_unique<twl::BlendMap>();
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        // Clears what the previous case left, so an entry that a builder skips can't pass on an
        // old value.
        map->fill(0xAB);
        cs.build(*map);
        for (int f = 0; f < 256; ++f)
            for (int b = 0; b < 256; ++b)
                ASSERT_EQ((*map)[size_t(f * 256 + b)], reference_nearest(p, cs.mix(f, b, 0), cs.mix(f, b, 1), cs.mix(f, b, 2)))
                    << "f " << f << " b " << b;
    }
}

struct KitBlendInstall : MachineTest {};

TEST_F(KitBlendInstall, AMapGoesIntoTheLibrarysMap) {
    auto map = std::make_unique<twl::BlendMap>();
    twl::translucent_map(test_palette(), 128, *map);
    // The status depends on the order here: the same map is refused before TWLinitbmap and
    // accepted after it.
    EXPECT_EQ(twl::install_map(*map), twl::Status::no_room);  // no map yet
    ASSERT_EQ(TWLinit(1, 0), 0);
    ASSERT_EQ(TWLinitbmap(), 0);
    ASSERT_EQ(twl::install_map(*map), twl::Status::ok);
    for (int f : {0, 1, 77, 255})
        for (int b : {0, 9, 128, 255}) EXPECT_EQ(TWLgetbmap(int16_t(f), int16_t(b)), (*map)[size_t(f * 256 + b)]);
    TWLclose();
}

}  // namespace
