#include "palette/blend.h"

#include <immintrin.h>

namespace twl {

namespace {

void blend_bytes(uint8_t* dst, const uint8_t* src, size_t n, const uint8_t* map, bool keep_zero) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t s = src[i];
        if (s != 0 || !keep_zero) dst[i] = map[s << 8 | dst[i]];
    }
}

// Four entries into bytes Lane..Lane+3 of v; q holds their four 16-bit
// indices.
template <int Lane>
__attribute__((target("sse4.1"), always_inline)) inline __m128i insert4(__m128i v, const uint8_t* map, uint64_t q) {
    const uint32_t lo = uint32_t(q), hi = uint32_t(q >> 32);
    v = _mm_insert_epi8(v, map[lo & 0xFFFF], Lane);
    v = _mm_insert_epi8(v, map[lo >> 16], Lane + 1);
    v = _mm_insert_epi8(v, map[hi & 0xFFFF], Lane + 2);
    return _mm_insert_epi8(v, map[hi >> 16], Lane + 3);
}

// Eight entries into the low 8 bytes: idx holds their 16-bit indices, made
// by interleaving the layer bytes (low) with the drawn colours (high).
__attribute__((target("sse4.1"), always_inline)) inline __m128i lookup8(const uint8_t* map, __m128i idx) {
    const __m128i v = insert4<0>(_mm_setzero_si128(), map, uint64_t(_mm_cvtsi128_si64(idx)));
    return insert4<4>(v, map, uint64_t(_mm_extract_epi64(idx, 1)));
}

// The entries, except where the drawn colour is 0 and keep_mask is all ones
// (the transparent mode): there the layer byte stays.
__attribute__((target("sse4.1"), always_inline)) inline __m128i keep_layer(__m128i entries, __m128i s, __m128i d,
                                                                          __m128i keep_mask) {
    const __m128i keep = _mm_and_si128(_mm_cmpeq_epi8(s, _mm_setzero_si128()), keep_mask);
    return _mm_blendv_epi8(entries, d, keep);
}

// Blocks of 16, then one of 8, then single bytes.
__attribute__((target("sse4.1"))) void blend_sse41(uint8_t* dst, const uint8_t* src, size_t n, const uint8_t* map,
                                                   bool keep_zero) {
    const __m128i keep_mask = keep_zero ? _mm_set1_epi8(-1) : _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i e = _mm_unpacklo_epi64(lookup8(map, _mm_unpacklo_epi8(d, s)), lookup8(map, _mm_unpackhi_epi8(d, s)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), keep_layer(e, s, d, keep_mask));
    }
    if (i + 8 <= n) {
        const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i e = lookup8(map, _mm_unpacklo_epi8(d, s));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), keep_layer(e, s, d, keep_mask));
        i += 8;
    }
    blend_bytes(dst + i, src + i, n - i, map, keep_zero);
}

using Kernel = void (*)(uint8_t*, const uint8_t*, size_t, const uint8_t*, bool);

Kernel pick_kernel() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1") ? blend_sse41 : blend_bytes;
}

const Kernel kBlend = pick_kernel();

}  // namespace

void blend_row(uint8_t* dst, const uint8_t* src, size_t n, const uint8_t* map, bool keep_zero) {
    kBlend(dst, src, n, map, keep_zero);
}

}  // namespace twl
