// Whole-run pixel kernels shared by the layer routines and the puts.
#pragma once
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace twl {

// copy_transparent for runs longer than 32 bytes, in the widest blocks the
// processor has.
void copy_transparent_long(uint8_t* dst, const uint8_t* src, size_t n);

namespace detail {

// One block of the rule on SSE2 registers: where the source is 0 it
// contributes nothing to the OR and the destination stays.
inline __m128i over(__m128i s, __m128i d) { return _mm_or_si128(s, _mm_and_si128(_mm_cmpeq_epi8(s, _mm_setzero_si128()), d)); }

inline __m128i load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline void store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
inline __m128i load4(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(int(v));
}
inline void store4(uint8_t* p, __m128i v) {
    const uint32_t w = uint32_t(_mm_cvtsi128_si32(v));
    std::memcpy(p, &w, 4);
}

}  // namespace detail

namespace detail {

// The rule on one block of B = 4, 8 or 16 bytes at dst/src, and with `two`
// on a second one ending at byte n (n between B and 2B): both blocks are
// read before either is written, and on the bytes they share they compute
// the same values.
template <size_t B>
inline __m128i load_block(const uint8_t* p) {
    if constexpr (B == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    else if constexpr (B == 8) return load8(p);
    else return load4(p);
}
template <size_t B>
inline void store_block(uint8_t* p, __m128i v) {
    if constexpr (B == 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    else if constexpr (B == 8) store8(p, v);
    else store4(p, v);
}
template <size_t B, bool Two>
inline void transparent_blocks(uint8_t* dst, const uint8_t* src, size_t n) {
    const __m128i a = over(load_block<B>(src), load_block<B>(dst));
    if constexpr (Two) {
        const __m128i b = over(load_block<B>(src + n - B), load_block<B>(dst + n - B));
        store_block<B>(dst + n - B, b);
    }
    store_block<B>(dst, a);
}

inline void transparent_bytes(uint8_t* dst, const uint8_t* src, size_t n) {
    for (size_t i = 0; i < n; ++i) dst[i] = src[i] ? src[i] : dst[i];
}

}  // namespace detail

// dst[i] = src[i] where src[i] != 0; colour 0 leaves dst unchanged. Runs of
// up to 32 bytes (the rows of small sprites) are done inline in two blocks
// that may overlap.
inline void copy_transparent(uint8_t* dst, const uint8_t* src, size_t n) {
    using namespace detail;
    if (n > 32) copy_transparent_long(dst, src, n);
    else if (n >= 16) transparent_blocks<16, true>(dst, src, n);
    else if (n >= 8) transparent_blocks<8, true>(dst, src, n);
    else if (n >= 4) transparent_blocks<4, true>(dst, src, n);
    else transparent_bytes(dst, src, n);
}

// copy_transparent on `rows` rows of n bytes, dst_pitch and src_pitch bytes
// apart: the block shape is chosen once for all rows, and a run of exactly
// 4, 8 or 16 bytes is one block.
inline void copy_transparent_rows(uint8_t* dst, size_t dst_pitch, const uint8_t* src, size_t src_pitch, size_t n,
                                  size_t rows) {
    using namespace detail;
    auto each_row = [&](auto row) {
        for (; rows; --rows, dst += dst_pitch, src += src_pitch) row(dst, src, n);
    };
    if (n > 32) each_row(copy_transparent_long);
    else if (n > 16) each_row(transparent_blocks<16, true>);
    else if (n == 16) each_row(transparent_blocks<16, false>);
    else if (n > 8) each_row(transparent_blocks<8, true>);
    else if (n == 8) each_row(transparent_blocks<8, false>);
    else if (n > 4) each_row(transparent_blocks<4, true>);
    else if (n == 4) each_row(transparent_blocks<4, false>);
    else each_row(transparent_bytes);
}

// dst[i] = src[i] for a run of at most a row (320 bytes), inline: 16-byte
// blocks and a last one overlapping the one before, or two smaller ones.
inline void copy_run(uint8_t* dst, const uint8_t* src, size_t n) {
    if (n >= 16) {
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 16));
        for (size_t i = 0; i + 16 < n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 16), last);
    } else if (n >= 8) {
        uint64_t a, b;
        std::memcpy(&a, src, 8), std::memcpy(&b, src + n - 8, 8);
        std::memcpy(dst, &a, 8), std::memcpy(dst + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        std::memcpy(&a, src, 4), std::memcpy(&b, src + n - 4, 4);
        std::memcpy(dst, &a, 4), std::memcpy(dst + n - 4, &b, 4);
    } else {
        for (size_t i = 0; i < n; ++i) dst[i] = src[i];
    }
}

}  // namespace twl
