#pragma once

namespace pc {

// The machine's 8x8 character set, 256 glyphs: control-code symbols (faces,
// card suits, arrows and the like) in 0..31, printable ASCII in 32..126 and a
// house in 127; accented letters, currency signs, shade and box-drawing
// characters, blocks, Greek letters and maths symbols in 128..255. The text
// mode draws every character from it; the BIOS table at F000:FA6E holds the
// first kRomTableGlyphs of them. Each glyph is 8 row bytes from the top; bit 7
// of a row byte is the leftmost pixel.
extern const unsigned char kRomFont8x8[256][8];
inline constexpr int kRomTableGlyphs = 128;

}  // namespace pc
