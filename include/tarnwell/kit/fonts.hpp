// Font files and the built-in font, as font images: the 2,305 bytes
// TWLsetfont takes (256 glyphs of 8 row bytes, 256 widths, the height).
//
//   if (twl::load_font("HITECH.FNT") != twl::Status::ok) TWLresetfont();
//   twl::Font font = twl::builtin_font();
//   font[2048 + ' '] = 4;                      // a narrower space
//   TWLsetfont(font.data());
//   twl::save_font("NARROW.FNT");              // the current font as a file
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <tarnwell/kit/status.hpp>

namespace twl {

inline constexpr size_t kFontBytes = 2305;
using Font = std::array<uint8_t, kFontBytes>;

// Reads a font file (exactly 2,305 bytes, its height 1 to 8) and makes it
// the current font, as TWLsetfont does; Status::bad_format leaves the
// current font as it was.
Status load_font(std::string_view name);
// Writes the current font as a font file, replacing the file safely.
Status save_font(std::string_view name);
// The current font's image; with no program running, the built-in font.
Font current_font();
// The font TWLresetfont installs: glyphs 0-127 from the machine's 8x8
// character table, 128-255 the machine's drawing of the upper half, every
// width 8, height 8.
Font builtin_font();

}  // namespace twl
