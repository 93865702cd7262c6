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
    const int n = v.c1 - v.c0;
    uint16_t column[320];  // source column of each visible output column
    for (unsigned i = 0, sum = unsigned(v.c0) * xstep; i < unsigned(n); ++i, sum += xstep) column[i] = uint16_t(sum >> 7);
    const bool opaque = state().put_mode != 0;
    const uint8_t* sprite = buffer + 4;
    uint8_t* dst = pixels + (y + v.r0) * 320 + (x + v.c0);
    unsigned sum = unsigned(v.r0) * ystep;
    for (int j = v.r0; j < v.r1; ++j, sum += ystep, dst += 320) {
        const uint8_t* src = sprite + size_t(sum >> 7) * w;
        if (opaque) {
            for (int i = 0; i < n; ++i) dst[i] = src[column[i]];
        } else {
            for (int i = 0; i < n; ++i) {
                const uint8_t k = src[column[i]];
                dst[i] = k ? k : dst[i];
            }
        }
    }
}

void TWLrput(int16_t layer, int16_t x, int16_t y, const uint8_t* buffer, int16_t angle, uint16_t zoom) {
    uint8_t* pixels = resolve_layer(layer);
    if (!pixels || zoom == 0) return;
    const int64_t w = sprite_width(buffer), h = sprite_height(buffer);
    const Visible v = visible_part(x, y, int(w), int(h));
    if (v.empty()) return;
    const State& s = state();
    // Source steps per destination pixel, 8 fraction bits: kc = 256 cos * 100 / zoom,
    // ks = -256 sin * 100 / zoom, both truncated toward zero.
    const int64_t kc = int32_t(s.cosine[angle & 255]) * 100 / int32_t(zoom);
    const int64_t ks = int32_t(s.cosine[(angle + 64) & 255]) * 100 / int32_t(zoom);
    const int64_t hw = w / 2, hh = h / 2;
    const int64_t u0 = 256 * hw - hw * kc + hh * ks, v0 = 256 * hh - hh * kc - hw * ks;
    const bool opaque = s.put_mode != 0;
    const uint8_t* sprite = buffer + 4;
    for (int j = v.r0; j < v.r1; ++j) {
        uint8_t* dst = pixels + (y + j) * 320 + x;
        int64_t su = u0 + v.c0 * kc - j * ks, sv = v0 + v.c0 * ks + j * kc;
        for (int i = v.c0; i < v.c1; ++i, su += kc, sv += ks) {
            // Rounded toward minus infinity; positions sampling outside the sprite stay.
            const int64_t c = su >> 8, r = sv >> 8;
            if (uint64_t(c) >= uint64_t(w) || uint64_t(r) >= uint64_t(h)) continue;
            const uint8_t k = sprite[r * w + c];
            if (opaque || k) dst[i] = k;
        }
    }
}
