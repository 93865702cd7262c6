// The scaled and the rotated put: nearest-pixel sampling with fixed-point
// steps, through the clip box and in the put mode.
#include <tarnwell/sprite.h>

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "core/cpu_features.h"
#include "core/resolver.h"
#include "core/sprite_walk.h"
#include "sprite/put_kernel.h"

using namespace twl;

namespace {

// The output rows of a scaled put's visible part: `column` holds the source
// column of each of the n visible output columns.
struct ScaledRows {
    const uint8_t* sprite;
    unsigned w, ystep;
    int r0, r1;
    size_t n;
    const uint16_t* column;
};

// Samples the n columns of a source row into out (which has room for whole
// blocks of 16 past n). A source row of up to 32 pixels sits in two
// registers and is sampled 16 pixels a shuffle pair; `picks` are the columns
// as bytes, 0 behind n.
TWL_TARGET_SSE41 void sample_short(const uint8_t* src, unsigned w, const uint8_t* picks, size_t n, uint8_t* out) {
    alignas(16) uint8_t held[32] = {};
    std::memcpy(held, src, w);
    const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(held));
    const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(held + 16));
    const __m128i fifteen = _mm_set1_epi8(15);
    for (size_t i = 0; i < n; i += 16) {
        const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(picks + i));
        const __m128i upper = _mm_cmpgt_epi8(at, fifteen);
        const __m128i a = _mm_shuffle_epi8(lo, at), b = _mm_shuffle_epi8(hi, at);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_andnot_si128(upper, a), _mm_and_si128(upper, b)));
    }
}

const bool kHaveSse41 = host_has_sse41();

// Each source row is sampled once into a row buffer, then every output row
// showing it is put from there.
template <bool Opaque>
void put_scaled(uint8_t* dst, const ScaledRows& s) {
    alignas(16) uint8_t row[kLayerWidth + 16];
    alignas(16) uint8_t picks[kLayerWidth + 16] = {};
    const bool short_rows = kHaveSse41 && s.w <= 32;
    if (short_rows)
        for (size_t i = 0; i < s.n; ++i) picks[i] = uint8_t(s.column[i]);
    unsigned sampled = ~0u;  // source row now in `row`; a row repeats when the sprite grows
    unsigned sum = unsigned(s.r0) * s.ystep;
    for (int j = s.r0; j < s.r1; ++j, sum += s.ystep, dst += kLayerWidth) {
        if (sum >> 7 != sampled) {
            sampled = sum >> 7;
            const uint8_t* src = s.sprite + size_t(sampled) * s.w;
            if (short_rows) sample_short(src, s.w, picks, s.n, row);
            else
                for (size_t i = 0; i < s.n; ++i) row[i] = src[s.column[i]];
        }
        if constexpr (Opaque) copy_run(dst, row, s.n);
        else copy_transparent(dst, row, s.n);
    }
}

}  // namespace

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
    const size_t n = size_t(v.c1 - v.c0);  // at most kLayerWidth
    uint16_t column[kLayerWidth];          // source column of each visible output column
    for (unsigned i = 0, sum = unsigned(v.c0) * xstep; i < n; ++i, sum += xstep) column[i] = uint16_t(sum >> 7);
    const ScaledRows rows{buffer + 4, w, ystep, v.r0, v.r1, n, column};
    uint8_t* dst = pixels + (y + v.r0) * kLayerWidth + (x + v.c0);
    if (state().put_mode != 0) put_scaled<true>(dst, rows);
    else put_scaled<false>(dst, rows);
}

namespace {

// One axis of the sprite seen along the destination rows of n positions:
// in the current row the source sum at position i is a + i * k (8 fraction
// bits), inside the sprite when it lies in 0..limit-1 (limit = 256 times the
// sprite's size on this axis); from one row to the next a moves by `down`.
// Along a row the sum moves by at most 320 * 25,600 and over the at most 200
// visible rows by no more, far less than the distance from the sprite to
// where a 32-bit sum wraps: a wrapped row is outside the sprite whether its
// sum is read wrapped or not, so the sums are followed as 64-bit values from
// the first row's 32-bit one.
class Axis {
public:
    Axis(uint32_t a, int32_t k, int32_t down, int32_t limit, int n)
        : flip_(k < 0), k_(flip_ ? -int64_t(k) : k), limit_(limit), reach_(k_ * n),
          m_(k_ ? (uint64_t(1) << kShift) / uint64_t(k_) + 1 : 0), n_(n),
          x_(flip_ ? int64_t(limit) - 1 - int32_t(a) : int32_t(a)), down_(flip_ ? -int64_t(down) : down) {}

    // The positions 0..n-1 of the current row whose sum lies inside, as
    // first..end-1 (empty when first >= end); then steps to the next row.
    void run(int& first, int& end) {
        // Walked from the other side, a falling sum is a rising one.
        const int64_t x = x_;
        x_ += down_;
        if (k_ == 0) {
            first = x >= 0 ? 0 : n_;
            end = x < limit_ ? n_ : 0;
            return;
        }
        // first = ceil(-x / k), end = ceil((limit - x) / k), both cut to 0..n.
        first = ceil_div(std::clamp<int64_t>(-x, 0, reach_));
        end = ceil_div(std::clamp<int64_t>(limit_ - x, 0, reach_));
    }

private:
    // ceil(p / k) for 0 <= p <= 320 k by a multiply instead of a divide: with
    // m = 2^39 / k + 1, (p + k - 1) m / 2^39 exceeds (p + k - 1) / k by less
    // than 1 / k, too little to reach the next integer.
    static constexpr int kShift = 39;
    int ceil_div(int64_t p) const { return int((uint64_t(p + k_ - 1) * m_) >> kShift); }

    bool flip_;
    int64_t k_, limit_, reach_;
    uint64_t m_;
    int n_;
    int64_t x_, down_;
};

// The turned put in one put mode; the caller has resolved the layer and cut
// the destination box to the visible part v.
template <bool Opaque>
void put_turned(uint8_t* pixels, int x, int y, const uint8_t* buffer, const Visible& v, uint32_t kc, uint32_t ks) {
    const int w = sprite_width(buffer), h = sprite_height(buffer);
    const uint32_t hw = uint32_t(w / 2), hh = uint32_t(h / 2);
    const uint32_t u0 = 256 * hw - hw * kc + hh * ks, v0 = 256 * hh - hh * kc - hw * ks;
    const uint8_t* sprite = buffer + 4;
    const int n = v.c1 - v.c0;
    uint32_t su = u0 + uint32_t(v.c0) * kc - uint32_t(v.r0) * ks, sv = v0 + uint32_t(v.c0) * ks + uint32_t(v.r0) * kc;
    uint8_t* dst = pixels + (y + v.r0) * kLayerWidth + (x + v.c0);
    const uint64_t step = (uint64_t(int64_t(int32_t(ks))) << 32) + uint64_t(int64_t(int32_t(kc)));
    Axis across(su, int32_t(kc), -int32_t(ks), 256 * w, n), down(sv, int32_t(ks), int32_t(kc), 256 * h, n);
    for (int j = v.r0; j < v.r1; ++j, su -= ks, sv += kc, dst += kLayerWidth) {
        // Along a row the source moves on a straight line, so the positions
        // that sample inside the sprite form one run; the others stay as they are.
        int first, end, first_v, end_v;
        across.run(first, end);
        down.run(first_v, end_v);
        first = std::max(first, first_v), end = std::min(end, end_v);
        if (first >= end) continue;
        // Inside the run both sums are positions in the sprite, below 2^24
        // and never negative, so one 64-bit register holds them both (the
        // row's above bit 32) and one add steps them both.
        uint64_t at = uint64_t(uint32_t(sv + uint32_t(first) * ks)) << 32 | uint32_t(su + uint32_t(first) * kc);
        const auto put = [&](uint8_t* to, uint64_t p) {
            const uint8_t k = sprite[(p >> 40) * size_t(w) + (uint32_t(p) >> 8)];
            if (Opaque || k) *to = k;
        };
        // Two positions a step: the loop's own count and test run half as often.
        uint8_t *d = dst + first, *const stop = dst + end;
        for (; d + 1 < stop; d += 2, at += 2 * step) {
            put(d, at);
            put(d + 1, at + step);
        }
        if (d < stop) put(d, at);
    }
}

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
    if (s.put_mode != 0) put_turned<true>(pixels, x, y, buffer, v, kc, ks);
    else put_turned<false>(pixels, x, y, buffer, v, kc, ks);
}
