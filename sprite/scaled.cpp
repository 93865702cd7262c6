// The scaled and the rotated put: nearest-pixel sampling with fixed-point
// steps, through the clip box and in the put mode.
#include <tarnwell/sprite.h>

#include "core/window.h"
#include "sprite/walk.h"

using namespace twl;

void TWLsput(int16_t layer, int16_t x, int16_t y, const uint8_t* buffer, int16_t new_width, int16_t new_height) {
    uint8_t* pixels = resolve_layer(layer);
    if (!pixels) return;
    const unsigned w = unsigned(sprite_width(buffer)), h = unsigned(sprite_height(buffer));
    if (w == 0 || h == 0 || new_width < 1 || new_height < 1) return;
    // Steps with 7 fraction bits, rounded down, so the last output pixel never
    // samples past the sprite's last column or row.
    const unsigned xstep = w * 128 / unsigned(new_width), ystep = h * 128 / unsigned(new_height);
    const Visible v = visible_part(x, y, new_width, new_height);
    if (v.empty()) return;
    const size_t n = size_t(v.c1 - v.c0);  // at most 320
    uint16_t column[320];                  // source column of each visible output column
    for (unsigned i = 0, sum = unsigned(v.c0) * xstep; i < n; ++i, sum += xstep) column[i] = uint16_t(sum >> 7);
    const RowKernel put = put_kernel();
    const uint8_t* sprite = buffer + 4;
    uint8_t* dst = pixels + (y + v.r0) * 320 + (x + v.c0);
    // Each source row is sampled once into `row`, then every output row
    // showing it is put with the put mode's row kernel.
    uint8_t row[320];
    unsigned sampled = ~0u;  // source row now in `row`; a row repeats when the sprite grows
    unsigned sum = unsigned(v.r0) * ystep;
    for (int j = v.r0; j < v.r1; ++j, sum += ystep, dst += 320) {
        if (sum >> 7 != sampled) {
            sampled = sum >> 7;
            const uint8_t* src = sprite + size_t(sampled) * w;
            for (size_t i = 0; i < n; ++i) row[i] = src[column[i]];
        }
        put(dst, row, n);
    }
}

void TWLrput(int16_t layer, int16_t x, int16_t y, const uint8_t* buffer, int16_t angle, uint16_t zoom) {
    uint8_t* pixels = resolve_layer(layer);
    if (!pixels || zoom == 0) return;
    const int w = sprite_width(buffer), h = sprite_height(buffer);
    const Visible v = visible_part(x, y, w, h);
    if (v.empty()) return;
    const State& s = state();
    // Source steps per destination pixel, 8 fraction bits: kc = 256 cos * 100 / zoom,
    // ks = -256 sin * 100 / zoom, both truncated toward zero. The sums wrap as
    // 32-bit registers do; a wrapped position is still tested against the
    // sprite before it is read.
    const uint32_t kc = uint32_t(s.cosine[angle & 255] * 100 / int32_t(zoom));
    const uint32_t ks = uint32_t(s.cosine[(angle + 64) & 255] * 100 / int32_t(zoom));
    const uint32_t hw = uint32_t(w / 2), hh = uint32_t(h / 2);
    const uint32_t u0 = 256 * hw - hw * kc + hh * ks, v0 = 256 * hh - hh * kc - hw * ks;
    const bool opaque = s.put_mode != 0;
    const uint8_t* sprite = buffer + 4;
    // Source column and row of a position, rounded toward minus infinity.
    const auto cell = [](uint32_t sum) { return int32_t(sum) >> 8; };
    const auto inside = [w, h, cell](uint32_t su, uint32_t sv) {
        return uint32_t(cell(su)) < uint32_t(w) && uint32_t(cell(sv)) < uint32_t(h);
    };
    for (int j = v.r0; j < v.r1; ++j) {
        uint32_t su = u0 + uint32_t(v.c0) * kc - uint32_t(j) * ks, sv = v0 + uint32_t(v.c0) * ks + uint32_t(j) * kc;
        // Along a row the source moves on a straight line, so the positions
        // that sample inside the sprite form one run; the others stay as they are.
        int first = v.c0, last = v.c1 - 1;
        while (first <= last && !inside(su, sv)) ++first, su += kc, sv += ks;
        uint32_t eu = su + uint32_t(last - first) * kc, ev = sv + uint32_t(last - first) * ks;
        while (last > first && !inside(eu, ev)) --last, eu -= kc, ev -= ks;
        uint8_t* dst = pixels + (y + j) * 320 + x;
        for (int i = first; i <= last; ++i, su += kc, sv += ks) {
            const uint8_t k = sprite[cell(sv) * w + cell(su)];
            if (k || opaque) dst[i] = k;
        }
    }
}
