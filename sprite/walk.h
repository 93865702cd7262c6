// The clipped walk over a sprite buffer shared by the puts that honour the
// clip box row by row (TWLput, TWLbput): the sprite is cut against the clip
// box once, then a per-row kernel runs over raw pointers.
//
//   uint8_t* layer = resolve_layer(l);
//   if (!layer) return;
//   walk_sprite(layer, x, y, buffer, [](uint8_t* dst, const uint8_t* src, size_t n) {
//       copy_transparent(dst, src, n);
//   });
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/state.h"

namespace twl {

// Width in pixels (first word / 8) and the row count the clipped puts use
// (low byte of the second word).
inline int sprite_width(const uint8_t* buffer) { return (buffer[0] | buffer[1] << 8) >> 3; }
inline int sprite_rows(const uint8_t* buffer) { return buffer[2]; }

// Puts the sprite's top-left pixel at (x, y) on `layer` (a resolved layer's
// byte 0) and calls row(dst, src, n) once per visible row, top row first:
// dst is the first layer pixel of the row inside the clip box, src the sprite
// pixel drawn there, n >= 1 the run length. Rows above the clip box are
// skipped, the walk ends at the first row below it, and columns outside it
// are left out, exactly as a pixel-by-pixel signed test would. The clip box is
// taken as it is at the call and cut to the layer, so no byte outside the
// layer's 320x200 pixels is ever handed out, whatever the box holds. A sprite
// of width or height 0 draws nothing.
template <class Row>
inline void walk_sprite(uint8_t* layer, int x, int y, const uint8_t* buffer, Row&& row) {
    const State& s = state();
    const int width = sprite_width(buffer);
    const int rows = sprite_rows(buffer);
    const int left = std::max<int>(s.clip_left, 0), right = std::min<int>(s.clip_right, 319);
    const int top = std::max<int>(s.clip_top, 0), bottom = std::min<int>(s.clip_bottom, 199);
    const int c0 = std::max(0, left - x), c1 = std::min(width, right - x + 1);
    const int r0 = std::max(0, top - y), r1 = std::min(rows, bottom - y + 1);
    if (c0 >= c1 || r0 >= r1) return;
    const size_t n = size_t(c1 - c0);
    const uint8_t* src = buffer + 4 + size_t(r0) * size_t(width) + size_t(c0);
    uint8_t* dst = layer + (y + r0) * 320 + (x + c0);
    for (int r = r0; r < r1; ++r, src += width, dst += 320) row(dst, src, n);
}

}  // namespace twl
