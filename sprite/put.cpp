// The plain puts: clipped in the put mode, and fast.
#include <tarnwell/sprite.h>

#include <algorithm>
#include <cstring>

#include "core/resolver.h"
#include "core/sprite_walk.h"
#include "sprite/put_kernel.h"

namespace twl {

[[gnu::noinline]] void copy_opaque(uint8_t* dst, const uint8_t* src, size_t n) { std::memcpy(dst, src, n); }

namespace {

// Writes n bytes at a layer offset, leaving out those that fall in the tail.
void put_piece(uint8_t* layer, unsigned offset, const uint8_t* src, unsigned n) {
    if (offset < kLayerPixels) copy_opaque(layer + offset, src, std::min(n, kLayerPixels - offset));
}

}  // namespace

}  // namespace twl

using namespace twl;

void TWLput(int16_t layer, int16_t x, int16_t y, const uint8_t* buffer) {
    uint8_t* pixels = resolve_layer(layer);
    if (!pixels) return;
    if (state().put_mode == 0) {
        // The transparent rows inline: a small sprite's are a few blocks each.
        const SpriteRun run = visible_run(pixels, x, y, buffer);
        copy_transparent_rows(run.dst, kLayerWidth, run.src, run.pitch, run.n, run.rows);
    } else {
        walk_sprite(pixels, x, y, buffer, copy_opaque);
    }
}

void TWLfput(int16_t layer, int16_t x, int16_t y, const uint8_t* buffer) {
    uint8_t* pixels = resolve_layer(layer);
    if (!pixels) return;
    const unsigned width = unsigned(sprite_width(buffer)), height = unsigned(sprite_height(buffer));
    const uint8_t* src = buffer + 4;
    // Row offsets run modulo 65,536; a row (at most 8,191 bytes) wraps once at most.
    uint16_t start = uint16_t(kLayerWidth * y + x);
    for (unsigned r = 0; r < height; ++r, src += width, start = uint16_t(start + kLayerWidth)) {
        const unsigned first = std::min(width, 0x10000u - start);
        put_piece(pixels, start, src, first);
        if (first < width) put_piece(pixels, 0, src + first, width - first);
    }
}
