// "demo2.pal": sixteen plain colours (0 black, 15 white), a pure blue ramp
// 16-79 with every brightness, and eleven hues of sixteen shades from 80 on.
// The blending scene tints through colour 1: a dark blue glass, which is
// also what black turns into under it, and the ramp gives every other
// colour a pure blue of its own brightness.
#include <algorithm>
#include <cmath>

#include "tools/assets.h"

namespace twl_assets {

namespace {

constexpr uint8_t kPlain[16][3] = {
    {0, 0, 0},    {2, 6, 22},  {6, 30, 8},   {4, 24, 34}, {44, 14, 6},  {34, 10, 40}, {46, 34, 8},  {42, 42, 46},
    {20, 20, 24}, {18, 30, 63}, {20, 58, 24}, {18, 56, 60}, {63, 30, 24}, {60, 28, 62}, {63, 60, 22}, {63, 63, 63}};

// Hue h in [0, 1) at full saturation, components 0..1: red at 0, green at
// 1/3, blue at 2/3.
void hue(double h, double rgb[3]) {
    for (int k = 0; k < 3; ++k) {
        double d = std::fabs(std::remainder(h - k / 3.0, 1.0));
        rgb[k] = std::clamp(2.0 - 6.0 * d, 0.0, 1.0);
    }
}

}  // namespace

std::array<uint8_t, 768> demo_palette() {
    std::array<uint8_t, 768> pal{};
    for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 3; ++k) pal[3 * c + k] = kPlain[c][k];
    for (int i = 0; i < 64; ++i) pal[3 * (16 + i) + 2] = uint8_t(i);
    for (int c = 80; c < 256; ++c) {
        int h = (c - 80) / 16, shade = (c - 80) % 16;
        double rgb[3];
        hue(h / 11.0, rgb);
        double level = 14 + shade * 49.0 / 15.0;         // dark to bright
        double white = shade > 11 ? (shade - 11) * 0.12 : 0;  // the brightest shades pale a little
        for (int k = 0; k < 3; ++k) pal[3 * c + k] = uint8_t(std::lround(level * (rgb[k] * (1 - white) + white)));
    }
    return pal;
}

}  // namespace twl_assets
