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

#include "core/clip.h"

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

// The part of a rectangle of `width` x `rows` pixels, its top-left pixel at
// (x, y), that lies inside the clip box: its rows r0..r1-1 and columns
// c0..c1-1. The clip box is taken as it is at the call and cut to the layer,
// so whatever the box holds no visible pixel lies outside the layer. Rows
// above the box and columns outside it are left out, exactly as a
// pixel-by-pixel signed test would.
struct Visible {
    int r0, r1, c0, c1;
    bool empty() const { return r0 >= r1 || c0 >= c1; }
};

inline Visible visible_part(int x, int y, int width, int rows) {
    const ClipRect c = clip_rect();
    return {std::max(0, c.top - y), std::min(rows, c.bottom - y + 1), std::max(0, c.left - x),
            std::min(width, c.right - x + 1)};
}

// The visible part of the sprite put with its top-left pixel at (x, y) on
// `layer` (a resolved layer's byte 0): `rows` rows of n >= 1 pixels, dst the
// first layer pixel of the top row inside the clip box and src the sprite
// pixel drawn there; rows lie kLayerWidth bytes apart in the layer and
// `pitch` (the sprite's width) apart in the buffer. Rows above the clip box are left out
// and the part ends at the first row below it. rows is 0 when nothing shows,
// a sprite of width or height 0 included.
struct SpriteRun {
    uint8_t* dst;
    const uint8_t* src;
    size_t n, rows, pitch;
};

[[gnu::always_inline]] inline SpriteRun visible_run(uint8_t* layer, int x, int y, const uint8_t* buffer) {
    const int width = sprite_width(buffer);
    const Visible v = visible_part(x, y, width, sprite_rows(buffer));
    if (v.empty()) return {nullptr, nullptr, 0, 0, 0};
    // Each part is a count or an offset of a visible pixel, none negative: in
    // unsigned arithmetic they widen to sizes at no cost.
    return {layer + unsigned((y + v.r0) * kLayerWidth + x + v.c0),
            buffer + 4 + (unsigned(v.r0) * unsigned(width) + unsigned(v.c0)), unsigned(v.c1 - v.c0),
            unsigned(v.r1 - v.r0), unsigned(width)};
}

// Calls row(dst, src, n) once per row of the visible run, top row first.
template <class Row>
inline void walk_sprite(uint8_t* layer, int x, int y, const uint8_t* buffer, Row&& row) {
    const SpriteRun run = visible_run(layer, x, y, buffer);
    uint8_t* dst = run.dst;
    const uint8_t* src = run.src;
    for (size_t r = 0; r < run.rows; ++r, src += run.pitch, dst += kLayerWidth) row(dst, src, run.n);
}

}  // namespace twl
