#include "palette/blend.h"

#include <immintrin.h>

#include "core/cpu_features.h"

namespace twl {

namespace {

template <bool KeepZero>
__attribute__((always_inline)) inline void blend_bytes(uint8_t* dst, const uint8_t* src, size_t n, const uint8_t* map) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t s = src[i];
        if (s != 0 || !KeepZero) dst[i] = map[s << 8 | dst[i]];
    }
}

template <bool KeepZero>
void blend_rows_plain(uint8_t* dst, size_t dst_pitch, const uint8_t* src, size_t src_pitch, size_t n, size_t rows,
                      const uint8_t* map) {
    for (; rows; --rows, dst += dst_pitch, src += src_pitch) blend_bytes<KeepZero>(dst, src, n, map);
}

// Four entries into bytes Lane..Lane+3 of v; q holds their four 16-bit
// indices.
template <int Lane>
TWL_TARGET_SSE41 __attribute__((always_inline)) inline __m128i insert4(__m128i v, const uint8_t* map, uint64_t q) {
    const uint32_t lo = uint32_t(q), hi = uint32_t(q >> 32);
    v = _mm_insert_epi8(v, map[lo & 0xFFFF], Lane);
    v = _mm_insert_epi8(v, map[lo >> 16], Lane + 1);
    v = _mm_insert_epi8(v, map[hi & 0xFFFF], Lane + 2);
    return _mm_insert_epi8(v, map[hi >> 16], Lane + 3);
}

// Eight entries into the low 8 bytes: idx holds their 16-bit indices, made
// by interleaving the layer bytes (low) with the drawn colours (high).
TWL_TARGET_SSE41 __attribute__((always_inline)) inline __m128i lookup8(const uint8_t* map, __m128i idx) {
    const __m128i v = insert4<0>(_mm_setzero_si128(), map, uint64_t(_mm_cvtsi128_si64(idx)));
    return insert4<4>(v, map, uint64_t(_mm_extract_epi64(idx, 1)));
}

// The entries; in the transparent mode the layer byte stays where the drawn
// colour is 0.
template <bool KeepZero>
TWL_TARGET_SSE41 __attribute__((always_inline)) inline __m128i keep_layer(__m128i entries, __m128i s, __m128i d) {
    if (!KeepZero) return entries;
    return _mm_blendv_epi8(entries, d, _mm_cmpeq_epi8(s, _mm_setzero_si128()));
}

// Blocks of 16, then one of 8, then single bytes.
template <bool KeepZero>
TWL_TARGET_SSE41 __attribute__((always_inline)) inline void blend_sse41(uint8_t* dst, const uint8_t* src, size_t n,
                                                                        const uint8_t* map) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i e = _mm_unpacklo_epi64(lookup8(map, _mm_unpacklo_epi8(d, s)), lookup8(map, _mm_unpackhi_epi8(d, s)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), keep_layer<KeepZero>(e, s, d));
    }
    if (i + 8 <= n) {
        const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i e = lookup8(map, _mm_unpacklo_epi8(d, s));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), keep_layer<KeepZero>(e, s, d));
        i += 8;
    }
    blend_bytes<KeepZero>(dst + i, src + i, n - i, map);
}

template <bool KeepZero>
TWL_TARGET_SSE41 void blend_rows_sse41(uint8_t* dst, size_t dst_pitch, const uint8_t* src,
                                                        size_t src_pitch, size_t n, size_t rows, const uint8_t* map) {
    for (; rows; --rows, dst += dst_pitch, src += src_pitch) blend_sse41<KeepZero>(dst, src, n, map);
}

}  // namespace

const BlendRows kBlendKernels[2] = {
    pick_kernel<BlendRows>({{Isa::plain, blend_rows_plain<false>}, {Isa::sse41, blend_rows_sse41<false>}}),
    pick_kernel<BlendRows>({{Isa::plain, blend_rows_plain<true>}, {Isa::sse41, blend_rows_sse41<true>}})};

}  // namespace twl
