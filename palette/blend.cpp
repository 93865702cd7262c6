#include "palette/blend.h"

#include <immintrin.h>

#include <algorithm>

#include "core/cpu_features.h"

namespace twl {

namespace {

template <bool KeepZero>
__attribute__((always_inline)) inline void blend_bytes(uint8_t* dst, const uint8_t* src, size_t n, const uint8_t* map) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t s = src[i];
        // Colour 2 over layer value 5 takes map[2 * 256 + 5], entry 517. With KeepZero a colour of
        // 0 skips the write.
        if (s != 0 || !KeepZero) dst[i] = map[s << 8 | dst[i]];
    }
}

template <bool KeepZero>
void blend_rows_plain(uint8_t* dst, size_t dst_pitch, const uint8_t* src, size_t src_pitch, size_t n, size_t rows,
                      const uint8_t* map) {
    // A src_pitch of 0 leaves src in place, so one row of colours serves the whole rectangle.
    for (; rows; --rows, dst += dst_pitch, src += src_pitch) blend_bytes<KeepZero>(dst, src, n, map);
}

// Four entries into bytes Lane..Lane+3 of v; q holds their four 16-bit
// indices.
template <int Lane>
TWL_TARGET_SSE41 __attribute__((always_inline)) inline __m128i insert4(__m128i v, const uint8_t* map, uint64_t q) {
    // The lowest 16 bits of q are the index for byte Lane, the next 16 for Lane + 1, and so on
    // upward, which keeps the pixels in order.
    const uint32_t lo = uint32_t(q), hi = uint32_t(q >> 32);
    v = _mm_insert_epi8(v, map[lo & 0xFFFF], Lane);
    v = _mm_insert_epi8(v, map[lo >> 16], Lane + 1);
    v = _mm_insert_epi8(v, map[hi & 0xFFFF], Lane + 2);
    return _mm_insert_epi8(v, map[hi >> 16], Lane + 3);
}

// Eight entries into the low 8 bytes: idx holds their 16-bit indices, made
// by interleaving the layer bytes (low) with the drawn colours (high).
TWL_TARGET_SSE41 __attribute__((always_inline)) inline __m128i lookup8(const uint8_t* map, __m128i idx) {
    // SSE4.1 has no table lookup from memory, so the indices go through general registers, four
    // per 64-bit half.
    const __m128i v = insert4<0>(_mm_setzero_si128(), map, uint64_t(_mm_cvtsi128_si64(idx)));
    return insert4<4>(v, map, uint64_t(_mm_extract_epi64(idx, 1)));
}

// The entries; in the transparent mode the layer byte stays where the drawn
// colour is 0.
template <bool KeepZero>
TWL_TARGET_SSE41 __attribute__((always_inline)) inline __m128i keep_layer(__m128i entries, __m128i s, __m128i d) {
    if (!KeepZero) return entries;
    // The comparison gives FFh where the drawn colour is 0, and the blend takes d in those bytes.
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
        // Interleaving d below s makes each 16-bit lane s * 256 + d, the map index. The low and
        // high halves give eight entries apiece, joined again in pixel order.
        const __m128i e = _mm_unpacklo_epi64(lookup8(map, _mm_unpacklo_epi8(d, s)), lookup8(map, _mm_unpackhi_epi8(d, s)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), keep_layer<KeepZero>(e, s, d));
    }
    // At most 15 pixels remain here, so one block of 8 is enough and fewer than 8 are left after
    // it. For n = 29 the split is 16, 8 and 5.
    if (i + 8 <= n) {
        const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i e = lookup8(map, _mm_unpacklo_epi8(d, s));
        // Stores 8 bytes, so pixels past the block are not touched.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), keep_layer<KeepZero>(e, s, d));
        i += 8;
    }
    blend_bytes<KeepZero>(dst + i, src + i, n - i, map);
}

// The SSE4.1 rows, inlined where the wider kernels hand mostly drawn blocks
// over: called out of line from there, their SSE encoding would run with the
// upper register state dirty and every instruction would wait on the old
// register value.
template <bool KeepZero>
TWL_TARGET_SSE41 __attribute__((always_inline)) inline void blend_sse41_rows(uint8_t* dst, size_t dst_pitch,
                                                                             const uint8_t* src, size_t src_pitch,
                                                                             size_t n, size_t rows, const uint8_t* map) {
    for (; rows; --rows, dst += dst_pitch, src += src_pitch) blend_sse41<KeepZero>(dst, src, n, map);
}

template <bool KeepZero>
TWL_TARGET_SSE41 void blend_rows_sse41(uint8_t* dst, size_t dst_pitch, const uint8_t* src, size_t src_pitch, size_t n,
                                       size_t rows, const uint8_t* map) {
    blend_sse41_rows<KeepZero>(dst, dst_pitch, src, src_pitch, n, rows, map);
}

#if TWL_X86
// GCC 12 takes the unspecified upper parts of the AVX-512 casts and lane
// extracts for uninitialised values.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Eight entries into the low 8 bytes, as two chains of four inserts.
TWL_TARGET_AVX512 __attribute__((always_inline)) inline __m128i lookup8_short(const uint8_t* map, __m128i idx) {
    const __m128i a = insert4<0>(_mm_setzero_si128(), map, uint64_t(_mm_cvtsi128_si64(idx)));
    const __m128i b = insert4<4>(_mm_setzero_si128(), map, uint64_t(_mm_extract_epi64(idx, 1)));
    return _mm_or_si128(a, b);
}

// The entries for the pixels Lane * 16 .. Lane * 16 + 15 of the drawn
// colours s and layer bytes d into that lane of e, only the groups of 8 that
// hold one of the first n.
template <int Lane>
TWL_TARGET_AVX512 __attribute__((always_inline)) inline __m512i lookup_lane(__m512i e, const uint8_t* map, __m512i s,
                                                                           __m512i d, unsigned n) {
    if (n <= Lane * 16) return e;
    const __m128i s4 = _mm512_extracti32x4_epi32(s, Lane), d4 = _mm512_extracti32x4_epi32(d, Lane);
    const __m128i lo = lookup8_short(map, _mm_unpacklo_epi8(d4, s4));
    const __m128i hi = n > Lane * 16 + 8 ? lookup8_short(map, _mm_unpackhi_epi8(d4, s4)) : lo;
    return _mm512_inserti32x4(e, _mm_unpacklo_epi64(lo, hi), Lane);
}

// The entries for the pixels of m (drawn colours s over layer bytes d): they
// are packed together, only they are looked up, and the entries are moved
// back to their places. A pixel left out costs no lookup.
TWL_TARGET_AVX512 __attribute__((always_inline)) inline __m512i packed_entries(__m512i s, __m512i d, __mmask64 m,
                                                                              const uint8_t* map) {
    s = _mm512_maskz_compress_epi8(m, s), d = _mm512_maskz_compress_epi8(m, d);
    const unsigned n = unsigned(_mm_popcnt_u64(m));
    __m512i e = _mm512_setzero_si512();
    e = lookup_lane<0>(e, map, s, d, n);
    e = lookup_lane<1>(e, map, s, d, n);
    e = lookup_lane<2>(e, map, s, d, n);
    e = lookup_lane<3>(e, map, s, d, n);
    return _mm512_maskz_expand_epi8(m, e);
}

// The same for 16 pixels.
TWL_TARGET_AVX512 __attribute__((always_inline)) inline __m128i packed_entries16(__m128i s, __m128i d, __mmask16 m,
                                                                                const uint8_t* map) {
    s = _mm_maskz_compress_epi8(m, s), d = _mm_maskz_compress_epi8(m, d);
    const unsigned n = unsigned(_mm_popcnt_u32(m));
    __m128i lo = _mm_setzero_si128(), hi = lo;
    if (n > 0) lo = lookup8_short(map, _mm_unpacklo_epi8(d, s));
    if (n > 8) hi = lookup8_short(map, _mm_unpackhi_epi8(d, s));
    return _mm_maskz_expand_epi8(m, _mm_unpacklo_epi64(lo, hi));
}

// The pixels drawn (colour not 0) among those of `live`.
TWL_TARGET_AVX512 __attribute__((always_inline)) inline __mmask64 drawn(__m512i s, __mmask64 live) {
    return _mm512_mask_test_epi8_mask(live, s, s);
}

// Whether a block is better blended whole, by the SSE4.1 rows: when more
// than two thirds of its `width` pixels are drawn, packing saves less than
// it costs.
TWL_TARGET_AVX512 __attribute__((always_inline)) inline bool dense(__mmask64 m, size_t width) {
    return 3 * size_t(_mm_popcnt_u64(m)) > 2 * width;
}

TWL_TARGET_AVX512 __attribute__((always_inline)) inline __m512i load64(const uint8_t* p) { return _mm512_loadu_si512(p); }

// Two runs of 32 bytes as one vector, a's in the low half.
TWL_TARGET_AVX512 __attribute__((always_inline)) inline __m512i load32x2(const uint8_t* a, const uint8_t* b) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a))),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)), 1);
}

// The same under two masks of 32 (masked loads are slower: only for rows
// shorter than 32).
TWL_TARGET_AVX512 __attribute__((always_inline)) inline __m512i load32x2(const uint8_t* a, __mmask32 la,
                                                                        const uint8_t* b, __mmask32 lb) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_maskz_loadu_epi8(la, a)), _mm256_maskz_loadu_epi8(lb, b), 1);
}

// The entries e stored under m: the low half at a, the high half at b.
TWL_TARGET_AVX512 __attribute__((always_inline)) inline void store32x2(uint8_t* a, uint8_t* b, __m512i e,
                                                                      __mmask64 m) {
    _mm256_mask_storeu_epi8(a, __mmask32(m), _mm512_castsi512_si256(e));
    _mm256_mask_storeu_epi8(b, __mmask32(m >> 32), _mm512_extracti64x4_epi64(e, 1));
}

// The last part of a row of 65 to 128 pixels, the first 64 left out: the 16
// pixels that end a row of up to 80, or the 64 that end a longer one.
struct RowEnd16 {
    size_t at;
    __mmask16 live;
    explicit RowEnd16(size_t n) : at(n - 16), live(__mmask16(0xFFFFu << (80 - n))) {}
    TWL_TARGET_AVX512 __m128i load(const uint8_t* row) const {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
    }
    TWL_TARGET_AVX512 void blend(uint8_t* row, __m128i s, __m128i d, const uint8_t* map) const {
        const __mmask16 m = _mm_mask_test_epi8_mask(live, s, s);
        _mm_mask_storeu_epi8(row + at, m, packed_entries16(s, d, m, map));
    }
};

struct RowEnd64 {
    size_t at;
    __mmask64 live;
    explicit RowEnd64(size_t n) : at(n - 64), live(~__mmask64(0) << (128 - n)) {}
    TWL_TARGET_AVX512 __m512i load(const uint8_t* row) const { return load64(row + at); }
    TWL_TARGET_AVX512 void blend(uint8_t* row, __m512i s, __m512i d, const uint8_t* map) const {
        const __mmask64 m = drawn(s, live);
        _mm512_mask_storeu_epi8(row + at, m, packed_entries(s, d, m, map));
    }
};

// Rows of 65 to 128 pixels two at a time: the four blocks are read and
// packed before any is looked up and stored, so that the lookups of one
// overlap the packing of the next; a pair with a mostly drawn first block
// goes to the SSE4.1 rows. Leaves a last single row.
template <class RowEnd>
TWL_TARGET_AVX512 __attribute__((always_inline)) inline void blend_row_pairs(uint8_t*& dst, size_t dst_pitch,
                                                                            const uint8_t*& src, size_t src_pitch,
                                                                            size_t n, size_t& rows, const uint8_t* map) {
    const RowEnd end(n);
    for (; rows >= 2; rows -= 2, dst += 2 * dst_pitch, src += 2 * src_pitch) {
        uint8_t* const dst_b = dst + dst_pitch;
        const uint8_t* const src_b = src + src_pitch;
        const auto ts = end.load(src), td = end.load(dst), ts2 = end.load(src_b), td2 = end.load(dst_b);
        const __m512i s0 = load64(src), s1 = load64(src_b), d0 = load64(dst), d1 = load64(dst_b);
        const __mmask64 m0 = drawn(s0, ~__mmask64(0)), m1 = drawn(s1, ~__mmask64(0));
        if (dense(m0, 64) || dense(m1, 64)) {
            blend_sse41_rows<true>(dst, dst_pitch, src, src_pitch, n, 2, map);
            continue;
        }
        const __m512i e0 = packed_entries(s0, d0, m0, map), e1 = packed_entries(s1, d1, m1, map);
        end.blend(dst, ts, td, map);
        end.blend(dst_b, ts2, td2, map);
        _mm512_mask_storeu_epi8(dst, m0, e0);
        _mm512_mask_storeu_epi8(dst_b, m1, e1);
    }
}

// A block of 64 pixels of a sprite stored without gaps (src_pitch == n >=
// 64), taken as one stream of blocks that run on from one row into the next:
// `left` of its pixels lie in the row from layer pixel a, the rest in the
// next row, where b holds the layer bytes lined up with them (b = a when
// there are none). Its layer bytes are two plain loads merged under the mask
// of those pixels; the entries are stored with one masked store per row.
struct StreamBlock {
    uint8_t *a, *b;
    size_t left;
    __mmask64 here;
    const uint8_t* src;
    __m512i s, d;
    __mmask64 m;
    // The block at stream position `from` whose first pixel is layer pixel
    // at, `rest` pixels before its row's end; at and rest move on to the next
    // block.
    TWL_TARGET_AVX512 __attribute__((always_inline)) StreamBlock(uint8_t*& at, size_t& rest, const uint8_t* from,
                                                                 size_t n, size_t gap)
        : a(at), left(std::min<size_t>(rest, 64)), src(from) {
        here = _bzhi_u64(~uint64_t(0), unsigned(left));
        b = a + (rest < 64 ? gap : 0);
        s = load64(src);
        d = _mm512_mask_blend_epi8(~here, load64(a), load64(b));
        m = drawn(s, ~__mmask64(0));
        const bool wraps = rest <= 64;
        at += wraps ? 64 + gap : 64;
        rest = wraps ? rest + n - 64 : rest - 64;
    }
    TWL_TARGET_AVX512 __attribute__((always_inline)) void blend_dense(const uint8_t* map) const {
        blend_sse41<true>(a, src, left, map);
        if (left < 64) blend_sse41<true>(b + left, src + left, 64 - left, map);
    }
    TWL_TARGET_AVX512 __attribute__((always_inline)) void store(__m512i e) const {
        _mm512_mask_storeu_epi8(a, m & here, e);
        _mm512_mask_storeu_epi8(b, m & ~here, e);
    }
};

// The stream two blocks at a time, both read and packed before either is
// looked up and stored; it ends with the last 64 pixels of the last row,
// those the blocks before cover left out. No load reads past the sprite's
// last pixel, nor past its last layer pixel.
TWL_TARGET_AVX512 void blend_stream_avx512(uint8_t* dst, size_t dst_pitch, const uint8_t* src, size_t n, size_t rows,
                                           const uint8_t* map) {
    const size_t total = n * rows, gap = dst_pitch - n, whole = (total - 1) & ~size_t(63);
    uint8_t* const end = dst + (rows - 1) * dst_pitch + n - 64;
    const __m512i es = load64(src + total - 64), ed = load64(end);
    uint8_t* a = dst;
    size_t rest = n, o = 0;
    for (; o + 128 <= whole; o += 128) {
        const StreamBlock x(a, rest, src + o, n, gap), y(a, rest, src + o + 64, n, gap);
        if (dense(x.m, 64) || dense(y.m, 64)) {
            x.blend_dense(map);
            y.blend_dense(map);
            continue;
        }
        const __m512i ex = packed_entries(x.s, x.d, x.m, map), ey = packed_entries(y.s, y.d, y.m, map);
        x.store(ex);
        y.store(ey);
    }
    if (o < whole) {
        const StreamBlock x(a, rest, src + o, n, gap);
        if (dense(x.m, 64))
            x.blend_dense(map);
        else
            x.store(packed_entries(x.s, x.d, x.m, map));
    }
    const __mmask64 m = drawn(es, ~__mmask64(0) << (whole + 64 - total));
    if (dense(m, total - whole))
        blend_sse41<true>(end + 64 - (total - whole), src + whole, total - whole, map);
    else
        _mm512_mask_storeu_epi8(end, m, packed_entries(es, ed, m, map));
}

// Rows of up to 32 pixels in the transparent mode (the last part of
// blend_rows_avx512, a function of its own so that its loops are compiled
// apart from the wider ones).
TWL_TARGET_AVX512 __attribute__((noinline)) void blend_narrow_rows_avx512(uint8_t* dst, size_t dst_pitch,
                                                                           const uint8_t* src, size_t src_pitch,
                                                                           size_t n, size_t rows, const uint8_t* map) {
    const __mmask32 half = _bzhi_u32(~0u, unsigned(n));
    if (n == 32) {
        // Four rows at a time, their two blocks looked up together unless
        // one is mostly drawn.
        const size_t p = dst_pitch, q = src_pitch;
        for (; rows >= 4; rows -= 4, dst += 4 * p, src += 4 * q) {
            const __m512i s0 = load32x2(src, src + q), s1 = load32x2(src + 2 * q, src + 3 * q);
            const __m512i d0 = load32x2(dst, dst + p), d1 = load32x2(dst + 2 * p, dst + 3 * p);
            const __mmask64 m0 = drawn(s0, ~__mmask64(0)), m1 = drawn(s1, ~__mmask64(0));
            if (dense(m0, 64) || dense(m1, 64)) {
                blend_sse41_rows<true>(dst, p, src, q, n, 4, map);
                continue;
            }
            const __m512i e0 = packed_entries(s0, d0, m0, map), e1 = packed_entries(s1, d1, m1, map);
            store32x2(dst, dst + p, e0, m0);
            store32x2(dst + 2 * p, dst + 3 * p, e1, m1);
        }
    }
    for (; rows; rows -= std::min<size_t>(rows, 2), dst += 2 * dst_pitch, src += 2 * src_pitch) {
        // A last single row pairs with itself, its second half left out.
        const size_t next = rows > 1 ? 1 : 0;
        uint8_t* const dst2 = dst + next * dst_pitch;
        const uint8_t* const src2 = src + next * src_pitch;
        const __m512i s = n == 32 ? load32x2(src, src2) : load32x2(src, half, src2, half);
        const __mmask64 m = drawn(s, half | uint64_t(next ? half : 0) << 32);
        if (dense(m, (1 + next) * n)) {
            blend_sse41<true>(dst, src, n, map);
            if (next) blend_sse41<true>(dst2, src2, n, map);
            continue;
        }
        const __m512i d = n == 32 ? load32x2(dst, dst2) : load32x2(dst, half, dst2, half);
        store32x2(dst, dst2, packed_entries(s, d, m, map), m);
    }
}

// The transparent mode in blocks of 64 pixels read with plain loads, none
// past a row: rows of 64 pixels and more in blocks of 64 and a last one that
// ends with the row (the pixels the block before it covers left out); rows
// of 33 to 63 as their first and their last 32 pixels; shorter rows two at a
// time, each row a half. A block's layer bytes are read before a block that
// overlaps them is stored. Where rows are 65 to 128 or exactly 32 pixels,
// several blocks are read and looked up before any is stored, so that the
// lookups of one overlap the packing of the next. Mostly drawn blocks go to
// the SSE4.1 rows. Sprites of two rows and more of 65 to 96 pixels stored
// without gaps go as one stream of blocks, a quarter or more fewer than
// their rows take (rows of other widths gain less from it than the stream's
// two loads and stores a block cost where few pixels are drawn).
TWL_TARGET_AVX512 void blend_rows_avx512(uint8_t* dst, size_t dst_pitch, const uint8_t* src, size_t src_pitch,
                                         size_t n, size_t rows, const uint8_t* map) {
    if (n > 64 && n <= 96 && rows >= 2 && src_pitch == n) {
        blend_stream_avx512(dst, dst_pitch, src, n, rows, map);
    } else if (n >= 64) {
        const size_t tail = n - 64, whole = (n - 1) & ~size_t(63);
        const __mmask64 tail_live = ~__mmask64(0) << (whole - tail);
        if (n > 64 && n <= 80)
            blend_row_pairs<RowEnd16>(dst, dst_pitch, src, src_pitch, n, rows, map);
        else if (n > 80 && n <= 128)
            blend_row_pairs<RowEnd64>(dst, dst_pitch, src, src_pitch, n, rows, map);
        for (; rows; --rows, dst += dst_pitch, src += src_pitch) {
            const __m512i ts = load64(src + tail), td = load64(dst + tail);
            for (size_t i = 0; i < whole; i += 64) {
                const __m512i s = load64(src + i);
                const __mmask64 m = drawn(s, ~__mmask64(0));
                if (dense(m, 64))
                    blend_sse41<true>(dst + i, src + i, 64, map);
                else
                    _mm512_mask_storeu_epi8(dst + i, m, packed_entries(s, load64(dst + i), m, map));
            }
            const __mmask64 m = drawn(ts, tail_live);
            if (dense(m, n - whole))
                blend_sse41<true>(dst + whole, src + whole, n - whole, map);
            else
                _mm512_mask_storeu_epi8(dst + tail, m, packed_entries(ts, td, m, map));
        }
    } else if (n > 32) {
        const size_t tail = n - 32;
        const __mmask64 live = ~uint64_t(0) << (96 - n) | 0xFFFFFFFFu;
        for (; rows; --rows, dst += dst_pitch, src += src_pitch) {
            const __m512i s = load32x2(src, src + tail);
            const __mmask64 m = drawn(s, live);
            if (dense(m, n))
                blend_sse41<true>(dst, src, n, map);
            else
                store32x2(dst, dst + tail, packed_entries(s, load32x2(dst, dst + tail), m, map), m);
        }
    } else {
        blend_narrow_rows_avx512(dst, dst_pitch, src, src_pitch, n, rows, map);
    }
}
#pragma GCC diagnostic pop
#endif

}  // namespace

const BlendRows kBlendKernels[2] = {
    pick_kernel<BlendRows>({{Isa::plain, blend_rows_plain<false>}, {Isa::sse41, blend_rows_sse41<false>}}),
    pick_kernel<BlendRows>({{Isa::plain, blend_rows_plain<true>},
                            {Isa::sse41, blend_rows_sse41<true>},
#if TWL_X86
                            {Isa::avx512, blend_rows_avx512}
#endif
    })};

}  // namespace twl
