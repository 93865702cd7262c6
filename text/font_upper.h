#pragma once

namespace twl {

// 8x8 glyphs for character codes 128..255 (index 0 is code 128): accented
// letters, currency signs, shade and box-drawing characters, blocks, Greek
// letters and maths symbols. Each glyph is 8 row bytes from the top; bit 7 of a
// row byte is the leftmost pixel.
extern const unsigned char kDefaultFontUpper[128][8];

}  // namespace twl
