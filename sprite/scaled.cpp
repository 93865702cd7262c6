// The scaled put: nearest-pixel sampling with fixed-point steps, through the
// clip box and in the put mode.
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

// Each source row is sampled once into a row buffer, then every output row
// showing it is put from there; with Shuffle, short rows by sample_short.
template <bool Opaque, bool Shuffle>
void put_scaled(uint8_t* dst, const ScaledRows& s) {
    alignas(16) uint8_t row[kLayerWidth + 16];
    alignas(16) uint8_t picks[kLayerWidth + 16] = {};
    const bool short_rows = Shuffle && s.w <= 32;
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

template <bool Shuffle>
void put_scaled_in_mode(bool opaque, uint8_t* dst, const ScaledRows& s) {
    if (opaque) put_scaled<true, Shuffle>(dst, s);
    else put_scaled<false, Shuffle>(dst, s);
}

using ScaledPut = void (*)(bool, uint8_t*, const ScaledRows&);
const ScaledPut put_scaled_here =
    pick_kernel<ScaledPut>({{Isa::plain, put_scaled_in_mode<false>}, {Isa::sse41, put_scaled_in_mode<true>}});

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
    put_scaled_here(state().put_mode != 0, dst, rows);
}
