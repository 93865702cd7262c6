// The demonstration program's data files, made at build time.
#pragma once
#include <array>
#include <cstdint>

namespace twl_assets {

// "hitech.fnt": 256 glyphs of 8 row bytes, 256 widths, height 8.
std::array<uint8_t, 2305> hitech_font();
// "hand.cur": 16 screen-mask words, then 16 pointer-mask words.
std::array<uint8_t, 64> hand_cursor();
// "demo2.pal": 256 x (red, green, blue), 0..63.
std::array<uint8_t, 768> demo_palette();
// The title picture's colours, and the picture drawn on `layer` with them.
std::array<uint8_t, 768> title_palette();
void draw_title(int16_t layer);

}  // namespace twl_assets
