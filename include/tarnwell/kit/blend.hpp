// Blender maps built from a palette, one call each, and the nearest colour
// of any palette (not only the one the DAC holds now).
//
//   twl::Palette pal;                        // colours 0..63, as TWLgetpal gives them
//   TWLloadimage(1, "TITLE.BMP", pal.data());
//   static twl::BlendMap map;               // 64 KiB: not on the stack
//   twl::translucent_map(pal, 128, map);     // half the foreground, half the background
//   twl::install_map(map);                   // into the library's map (after TWLinitbmap)
//   TWLbput(0, x, y, ghost);                 // drawn through it
//
// A map's entry for foreground f over background b is map[f * 256 + b], the
// layout TWLsetbmap, TWLloadbmap and TWLbput use. Each entry is the colour
// of `palette` nearest to the mixed colour, mixed per component from the
// 0..63 components of f and b in whole numbers, each quotient rounded to
// nearest (x / 255 as (x + 127) / 255, x / 63 as (x + 31) / 63); nearest is
// the least sum of squared component differences, the lowest index on a tie.
// A whole map takes about a millisecond or less.
#pragma once

#include <array>
#include <cstdint>

#include <tarnwell/kit/status.hpp>

namespace twl {

using Palette = std::array<uint8_t, 768>;     // red, green, blue of colours 0..255, each 0..63
using BlendMap = std::array<uint8_t, 65536>;  // entry (f, b) at f * 256 + b

// The index of the colour of `palette` nearest to (red, green, blue), each
// 0..63 (values outside are clamped).
uint8_t nearest_colour(const Palette& palette, int red, int green, int blue);

// f drawn over b at `opacity` 0..255 (255: the foreground alone, 0: the
// background alone): each component (f * opacity + b * (255 - opacity)) / 255.
void translucent_map(const Palette& palette, int opacity, BlendMap& out);
// Light added: each component min(f + b, 63).
void additive_map(const Palette& palette, BlendMap& out);
// Colours multiplied (a filter): each component f * b / 63.
void multiply_map(const Palette& palette, BlendMap& out);
// Light levels: the foreground index f is a level 0..255 and the entry is b
// moved towards (red, green, blue) by (255 - f) / 255: each component
// (b * f + target * (255 - f)) / 255. With black, f = 255 leaves b as it is
// and lower levels darken it, down to black at f = 0.
void light_map(const Palette& palette, int red, int green, int blue, BlendMap& out);
// The foreground's colour at the background's brightness: each component
// f * Y(b) / 63, Y(b) = (30 red + 59 green + 11 blue) / 100 of b.
void tint_map(const Palette& palette, BlendMap& out);

// Copies a map into the library's blender map; Status::no_room before
// TWLinitbmap.
Status install_map(const BlendMap& map);

}  // namespace twl
