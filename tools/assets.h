// The demonstration program's data files, made at build time.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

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

// The sound example's samples, 8-bit unsigned at 11,025 Hz: "bell.wav" (a
// struck bell, 1.2 s), "drum.wav" (a low drum, 0.3 s), "tick.wav" (a
// woodblock tick in a loop of half a second), "tone.wav" (440 Hz, 1.5 s).
std::vector<uint8_t> bell_sound();
std::vector<uint8_t> drum_sound();
std::vector<uint8_t> tick_sound();
std::vector<uint8_t> tone_sound();

// The toolkit example's files: "ships.png", eight 16 x 16 frames (a ship,
// then a star turning) saved into drive C: of the program running now, and
// "chime.wav", 16-bit stereo at 44,100 Hz, 0.6 s.
bool write_sheet();
std::vector<uint8_t> chime_wav();

}  // namespace twl_assets
