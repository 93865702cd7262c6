#pragma once

namespace pc {

// The machine's built-in 8x8 character shapes for codes 0..127: control-code
// symbols (faces, card suits, arrows and the like) in 0..31, printable ASCII in
// 32..126 and a house in 127. Each glyph is 8 row bytes from the top; bit 7 of
// a row byte is the leftmost pixel.
extern const unsigned char kRomFont8x8[128][8];

}  // namespace pc
