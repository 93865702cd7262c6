// Blender maps from a palette: each entry the nearest colour to a mix of two.
#include <tarnwell/kit/blend.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

#include <tarnwell/program.hpp>

#include "core/state.h"
#include "kit/nearest.h"
#include "pc/machine.h"

namespace twl {

namespace {

using kit::Nearest;

// Nearest::find indexes its tables by 6-bit components, so a caller's value outside 0..63 is
// pulled to the nearer end first.
int clamp63(int v) { return std::clamp(v, 0, 63); }

struct Rgb {
    int r, g, b;
};

// Fills the map with the colour nearest to mix(f, b) for every pair of
// indexes; a symmetric mix is worked out once per pair.
template <bool kSymmetric, class Mix>
void build(const Palette& palette, BlendMap& out, Mix mix) {
    // One Nearest serves the whole map, so a mixed colour that comes up again is answered from its
    // memo.
    Nearest nearest(palette);
    for (int f = 0; f < 256; ++f) {
        // A symmetric mix starts at b = f and visits 32,896 pairs instead of 65,536; the mirrored
        // write below fills the other half. The pair (2, 5) goes to entries 517 and 1282.
        for (int b = kSymmetric ? f : 0; b < 256; ++b) {
            const Rgb c = mix(f, b);
            const uint8_t e = nearest.find(c.r, c.g, c.b);
            out[size_t(f * 256 + b)] = e;
            if (kSymmetric) out[size_t(b * 256 + f)] = e;
        }
    }
}

// The palette's colours as whole components.
std::array<Rgb, 256> colours(const Palette& palette) {
    std::array<Rgb, 256> c;
    // The mask keeps six bits, which holds every component within the range the mixes and the
    // search count on.
    for (int i = 0; i < 256; ++i) c[i] = {palette[3 * i] & 63, palette[3 * i + 1] & 63, palette[3 * i + 2] & 63};
    return c;
}

}  // namespace

uint8_t nearest_colour(const Palette& palette, int red, int green, int blue) {
    // A single lookup searches all 256 colours directly, without setting up the memo and cells
    // that find() needs.
    return Nearest(palette).search_all(clamp63(red), clamp63(green), clamp63(blue));
}

void translucent_map(const Palette& palette, int opacity, BlendMap& out) {
    const int a = std::clamp(opacity, 0, 255);
    const auto p = colours(palette);
    // Adding 127 rounds to the nearest whole: 63 over 0 at opacity 128 is 8191 / 255 = 32. Opacity
    // 255 gives exactly f, and 0 exactly b.
    auto mix = [a](int f, int b) { return (f * a + b * (255 - a) + 127) / 255; };
    build<false>(palette, out, [&](int f, int b) {
        return Rgb{mix(p[f].r, p[b].r), mix(p[f].g, p[b].g), mix(p[f].b, p[b].b)};
    });
}

void additive_map(const Palette& palette, BlendMap& out) {
    const auto p = colours(palette);
    build<true>(palette, out, [&](int f, int b) {
        return Rgb{std::min(p[f].r + p[b].r, 63), std::min(p[f].g + p[b].g, 63), std::min(p[f].b + p[b].b, 63)};
    });
}

void multiply_map(const Palette& palette, BlendMap& out) {
    const auto p = colours(palette);
    build<true>(palette, out, [&](int f, int b) {
        // A component of 63 leaves the other unchanged, and 31 rounds: 32 by 32 is 1055 / 63 = 16.
        return Rgb{(p[f].r * p[b].r + 31) / 63, (p[f].g * p[b].g + 31) / 63, (p[f].b * p[b].b + 31) / 63};
    });
}

void light_map(const Palette& palette, int red, int green, int blue, BlendMap& out) {
    const Rgb t{clamp63(red), clamp63(green), clamp63(blue)};
    const auto p = colours(palette);
    build<false>(palette, out, [&](int f, int b) {
        // Here f is a light level, not a colour: 255 keeps colour b as it is, 0 turns it fully
        // into the target.
        auto mix = [f](int c, int target) { return (c * f + target * (255 - f) + 127) / 255; };
        return Rgb{mix(p[b].r, t.r), mix(p[b].g, t.g), mix(p[b].b, t.b)};
    });
}

void tint_map(const Palette& palette, BlendMap& out) {
    const auto p = colours(palette);
    std::array<int, 256> luma;
    // The weights add up to 100, so luma stays within 0..63.
    for (int c = 0; c < 256; ++c) luma[c] = (p[c].r * 30 + p[c].g * 59 + p[c].b * 11 + 50) / 100;
    build<false>(palette, out, [&](int f, int b) {
        // Colour f is scaled by the brightness of b, so swapping the two changes the result and
        // each pair needs its own search.
        return Rgb{(p[f].r * luma[b] + 31) / 63, (p[f].g * luma[b] + 31) / 63, (p[f].b * luma[b] + 31) / 63};
    });
}

Status install_map(const BlendMap& map) {
    if (!program_running()) return Status::no_program;
    const State& s = state();
    if (!s.bmap_flag) return Status::no_room;
    std::memcpy(machine().memory().at(s.bmap_seg, 0), map.data(), map.size());
    return Status::ok;
}

}  // namespace twl
