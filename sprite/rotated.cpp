// The rotated put: nearest-pixel sampling with fixed-point steps, through the
// clip box and in the put mode.
#include <tarnwell/sprite.h>

#include <algorithm>
#include <cstdint>

#include "core/cpu_features.h"
#include "core/resolver.h"
#include "core/sprite_walk.h"

using namespace twl;

namespace {

int64_t floor_div(int64_t p, int64_t k) {
    const int64_t q = p / k;
    return q - (p % k < 0);
}

// One axis of the sprite seen along the destination rows: in the current row
// the source sum at position i is x + i * k (8 fraction bits), inside the
// sprite when it lies in 0..limit-1 (limit = 256 times the sprite's size on
// this axis), that is for first <= i < end, where first = ceil(-x / k)
// and end = ceil((limit - x) / k). From one row to the next x moves by
// `down`, and both ends follow by a carry step instead of a division.
//
// Along a row the sum moves by at most 320 * 25,600 and over the at most 200
// visible rows by no more, far less than the distance from the sprite to
// where a 32-bit sum wraps: a wrapped row is outside the sprite whether its
// sum is read wrapped or not, so the sums are followed as 64-bit values from
// the first row's 32-bit one. For the same reason a first position beyond
// 2^30 either way can be held as 2^30: the rows stay outside, and the steps
// then fit 32 bits.
struct Axis {
    int32_t first = 0, rest = 0;  // -x = first k - rest, 0 <= rest < k
    int32_t k = 1, q = 0, r = 0;  // per row -x falls by d = -(q k + r), 0 <= r < k
    int32_t span = 0, over = 0;   // limit = span k + over: end = first + span + (rest < over)
    // The rows, counted from the first visible one, in which this axis can be inside.
    int64_t from = 0, to = 0;

    Axis(uint32_t sum, int32_t k_sum, int32_t down, int32_t limit, int rows) {
        static constexpr int64_t kFar = int64_t(1) << 30;
        // Walked from the other side, a falling sum is a rising one.
        const bool flip = k_sum < 0;
        const int64_t step = flip ? -int64_t(k_sum) : k_sum;
        const int64_t x = flip ? int64_t(limit) - 1 - int32_t(sum) : int32_t(sum);
        const int64_t d = flip ? -int64_t(down) : down;
        if (step == 0) {
            // The sum is the same along a row: the rows inside, those with
            // 0 <= x + j d < limit, are one band; inside it the whole row is.
            if (d == 0) {
                to = x >= 0 && x < limit ? rows : 0;
            } else if (d > 0) {
                from = x >= 0 ? 0 : -floor_div(x, d);
                to = floor_div(limit - 1 - x, d) + 1;
            } else {
                from = x < limit ? 0 : floor_div(x - limit, -d) + 1;
                to = floor_div(x, -d) + 1;
            }
            from = std::max<int64_t>(from, 0), to = std::min<int64_t>(to, rows);
            first = int32_t(-kFar), span = int32_t(kFar + kLayerWidth);
            return;
        }
        to = rows;
        const int64_t at = -floor_div(x, step);  // ceil(-x / k)
        k = int32_t(step);
        if (at < -kFar || at > kFar) first = int32_t(at < 0 ? -kFar : kFar);
        else first = int32_t(at), rest = int32_t(at * step + x);
        q = int32_t(floor_div(-d, step)), r = int32_t(-d - q * step);
        span = limit / k, over = limit % k;
    }
};

// Both axes side by side in vector lanes (0 across, 1 down), so that one
// instruction steps both.
using Quad = int32_t __attribute__((vector_size(16)));

class Runs {
public:
    Runs(const Axis& a, const Axis& b)
        : first_{a.first, b.first}, rest_{a.rest, b.rest}, k_{a.k, b.k}, q_{a.q, b.q}, r_{a.r, b.r},
          span_{a.span, b.span}, over_{a.over, b.over} {}

    // The current row's run, cut to 0..n; then steps to the next row.
    void run(int n, int& first, int& end) {
        const Quad e = first_ + span_ - (rest_ < over_);  // a true comparison is -1
        first = std::max({first_[0], first_[1], 0});
        end = std::min({e[0], e[1], n});
        rest_ -= r_, first_ += q_;
        const Quad borrow = rest_ >> 31;  // -1 where rest went below 0
        rest_ += k_ & borrow, first_ -= borrow;
    }

private:
    Quad first_, rest_, k_, q_, r_, span_, over_;
};

// Eight 32-bit lanes: one AVX2 register, two SSE ones.
using Lanes = uint32_t __attribute__((vector_size(32)));
constexpr int kLanes = 8;

// The sprite offset of each of the n positions of a run whose first position
// has the sums (u, v): (v >> 8) * w + (u >> 8), a block of positions at a
// time, so `at` has room for up to kLanes - 1 offsets past n.
inline void sprite_offsets(uint32_t* at, uint32_t u, uint32_t v, uint32_t kc, uint32_t ks, uint32_t w, int n) {
    const Lanes step{0, 1, 2, 3, 4, 5, 6, 7};
    Lanes lu = u + step * kc, lv = v + step * ks;
    for (int i = 0; i < n; i += kLanes, lu += kLanes * kc, lv += kLanes * ks) {
        const Lanes o = (lv >> 8) * w + (lu >> 8);
        __builtin_memcpy(at + i, &o, sizeof o);
    }
}

// The rotated put in one put mode; the caller has resolved the layer and cut
// the destination box to the visible part v.
template <bool Opaque>
[[gnu::always_inline]] inline void put_rotated(uint8_t* pixels, int x, int y, const uint8_t* buffer, const Visible& v, uint32_t kc, uint32_t ks) {
    const int w = sprite_width(buffer), h = sprite_height(buffer);
    const uint32_t hw = uint32_t(w / 2), hh = uint32_t(h / 2);
    const uint32_t u0 = 256 * hw - hw * kc + hh * ks, v0 = 256 * hh - hh * kc - hw * ks;
    const uint8_t* sprite = buffer + 4;
    const int n = v.c1 - v.c0, rows = v.r1 - v.r0;
    uint32_t su = u0 + uint32_t(v.c0) * kc - uint32_t(v.r0) * ks, sv = v0 + uint32_t(v.c0) * ks + uint32_t(v.r0) * kc;
    uint8_t* dst = pixels + (y + v.r0) * kLayerWidth + (x + v.c0);
    const Axis across(su, int32_t(kc), -int32_t(ks), 256 * w, rows), down(sv, int32_t(ks), int32_t(kc), 256 * h, rows);
    const int64_t from = std::max(across.from, down.from), to = std::min(across.to, down.to);
    Runs runs(across, down);
    int first, end;
    for (int64_t j = 0; j < from; ++j) runs.run(n, first, end);
    su -= uint32_t(from) * ks, sv += uint32_t(from) * kc, dst += from * kLayerWidth;
    uint32_t at[kLayerWidth + kLanes];
    for (int64_t j = from; j < to; ++j, su -= ks, sv += kc, dst += kLayerWidth) {
        // Along a row the source moves on a straight line, so the positions
        // that sample inside the sprite form one run; the others stay as they are.
        runs.run(n, first, end);
        if (first >= end) continue;
        const int len = end - first;
        sprite_offsets(at, su + uint32_t(first) * kc, sv + uint32_t(first) * ks, kc, ks, uint32_t(w), len);
        // Two positions a step, then the last once more, so that an odd run
        // needs no test of its own: putting a position twice gives the same
        // result. One index counts up to 0 from below and serves as the loop's
        // test as well.
        uint8_t* const d = dst + end;
        const uint32_t* const a = at + len;
        for (intptr_t i = -intptr_t(len); i < -1; i += 2) {
            const uint8_t k0 = sprite[a[i]], k1 = sprite[a[i + 1]];
            if (Opaque || k0) d[i] = k0;
            if (Opaque || k1) d[i + 1] = k1;
        }
        const uint8_t k = sprite[a[-1]];
        if (Opaque || k) d[-1] = k;
    }
}

[[gnu::always_inline]] inline void put_rotated_in_mode(bool opaque, uint8_t* pixels, int x, int y, const uint8_t* buffer, const Visible& v, uint32_t kc, uint32_t ks) {
    if (opaque) put_rotated<true>(pixels, x, y, buffer, v, kc, ks);
    else put_rotated<false>(pixels, x, y, buffer, v, kc, ks);
}

// The same code built for AVX2 and for SSE4.1, whose 32-bit multiply the
// offsets use, and for any processor.
#if TWL_X86
TWL_TARGET_AVX2 void put_rotated_avx2(bool opaque, uint8_t* pixels, int x, int y, const uint8_t* buffer, const Visible& v, uint32_t kc, uint32_t ks) {
    put_rotated_in_mode(opaque, pixels, x, y, buffer, v, kc, ks);
}
#endif
TWL_TARGET_SSE41 void put_rotated_sse41(bool opaque, uint8_t* pixels, int x, int y, const uint8_t* buffer, const Visible& v, uint32_t kc, uint32_t ks) {
    put_rotated_in_mode(opaque, pixels, x, y, buffer, v, kc, ks);
}
void put_rotated_any(bool opaque, uint8_t* pixels, int x, int y, const uint8_t* buffer, const Visible& v, uint32_t kc, uint32_t ks) {
    put_rotated_in_mode(opaque, pixels, x, y, buffer, v, kc, ks);
}

using RotatedPut = void (*)(bool, uint8_t*, int, int, const uint8_t*, const Visible&, uint32_t, uint32_t);
const RotatedPut put_rotated_here = pick_kernel<RotatedPut>({
    {Isa::plain, put_rotated_any},
    {Isa::sse41, put_rotated_sse41},
#if TWL_X86
    {Isa::avx2, put_rotated_avx2},
#endif
});

}  // namespace

void TWLrput(int16_t layer, int16_t x, int16_t y, const uint8_t* buffer, int16_t angle, uint16_t zoom) {
    uint8_t* pixels = resolve_layer(layer);
    if (!pixels || zoom == 0) return;
    const Visible v = visible_part(x, y, sprite_width(buffer), sprite_height(buffer));
    if (v.empty()) return;
    const State& s = state();
    // Source steps per destination pixel, 8 fraction bits: kc = 256 cos * 100 / zoom,
    // ks = -256 sin * 100 / zoom, both truncated toward zero. The sums wrap as
    // 32-bit registers do; a wrapped position is still tested against the
    // sprite before it is read.
    const uint32_t kc = uint32_t(s.cosine[angle & 255] * 100 / int32_t(zoom));
    const uint32_t ks = uint32_t(s.cosine[(angle + 64) & 255] * 100 / int32_t(zoom));
    put_rotated_here(s.put_mode != 0, pixels, x, y, buffer, v, kc, ks);
}
