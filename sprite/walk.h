// The clipped walk over a sprite buffer shared by the puts that honour the
// clip box row by row (TWLput, TWLbput): the sprite is cut against the clip
// box once, then a per-row kernel runs over raw pointers. The scaled, rotated
// and box puts cut their own rectangles with visible_part.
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

#include "core/pixels.h"
#include "core/state.h"

namespace twl {

// Width in pixels (first word / 8) and the row count the clipped puts use
// (low byte of the second word).
inline int sprite_width(const uint8_t* buffer) { return (buffer[0] | buffer[1] << 8) >> 3; }
inline int sprite_rows(const uint8_t* buffer) { return buffer[2]; }
// The whole height word, which the fast, scaled and rotated puts use.
inline int sprite_height(const uint8_t* buffer) { return buffer[2] | buffer[3] << 8; }

// Whether the two words of a sprite buffer can describe a box of `width` x
// `height` pixels: both at least 1, the width times 8 within 16 bits, and the
// buffer within 65,535 bytes. TWLget stores the empty sprite for any other box.
inline bool describable_box(int width, int height) {
    return width >= 1 && height >= 1 && width <= 8191 && width * height <= 65535 - 4;
}

// The row kernel of the put mode: mode 0 leaves the layer unchanged under
// colour 0, any other mode draws every pixel.
using RowKernel = void (*)(uint8_t* dst, const uint8_t* src, size_t n);
// dst[i] = src[i]: a plain memcpy call, kept out of line so that short rows
// are not expanded into a slow-starting string move.
void copy_opaque(uint8_t* dst, const uint8_t* src, size_t n);
inline RowKernel put_kernel() { return state().put_mode == 0 ? copy_transparent : copy_opaque; }

// The part of a rectangle of `width` x `rows` pixels, its top-left pixel at
// (x, y), that lies inside the clip box: its rows r0..r1-1 and columns
// c0..c1-1. The clip box is taken as it is at the call and cut to the layer's
// 320x200 pixels, so whatever the box holds no visible pixel lies outside the
// layer. Rows above the box and columns outside it are left out, exactly as a
// pixel-by-pixel signed test would.
struct Visible {
    int r0, r1, c0, c1;
    bool empty() const { return r0 >= r1 || c0 >= c1; }
};

inline Visible visible_part(int x, int y, int width, int rows) {
    const State& s = state();
    const int left = std::max<int>(s.clip_left, 0), right = std::min<int>(s.clip_right, 319);
    const int top = std::max<int>(s.clip_top, 0), bottom = std::min<int>(s.clip_bottom, 199);
    return {std::max(0, top - y), std::min(rows, bottom - y + 1), std::max(0, left - x), std::min(width, right - x + 1)};
}

// The visible part of the sprite put with its top-left pixel at (x, y) on
// `layer` (a resolved layer's byte 0): `rows` rows of n >= 1 pixels, dst the
// first layer pixel of the top row inside the clip box and src the sprite
// pixel drawn there; rows lie 320 bytes apart in the layer and `pitch` (the
// sprite's width) apart in the buffer. Rows above the clip box are left out
// and the part ends at the first row below it. rows is 0 when nothing shows,
// a sprite of width or height 0 included.
struct SpriteRun {
    uint8_t* dst;
    const uint8_t* src;
    size_t n, rows, pitch;
};

inline SpriteRun visible_run(uint8_t* layer, int x, int y, const uint8_t* buffer) {
    const int width = sprite_width(buffer);
    const Visible v = visible_part(x, y, width, sprite_rows(buffer));
    if (v.empty()) return {nullptr, nullptr, 0, 0, 0};
    return {layer + (y + v.r0) * 320 + (x + v.c0), buffer + 4 + size_t(v.r0) * size_t(width) + size_t(v.c0),
            size_t(v.c1 - v.c0), size_t(v.r1 - v.r0), size_t(width)};
}

// Calls row(dst, src, n) once per row of the visible run, top row first.
template <class Row>
inline void walk_sprite(uint8_t* layer, int x, int y, const uint8_t* buffer, Row&& row) {
    const SpriteRun run = visible_run(layer, x, y, buffer);
    uint8_t* dst = run.dst;
    const uint8_t* src = run.src;
    for (size_t r = 0; r < run.rows; ++r, src += run.pitch, dst += 320) row(dst, src, run.n);
}

}  // namespace twl
