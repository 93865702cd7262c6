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

// dst[i] = src[i] where src[i] != 0; colour 0 leaves dst unchanged. Runs of
// up to 32 bytes (the rows of small sprites) are done inline in two blocks
// that may overlap: both are read before either is written, and on the
// bytes they share they compute the same values.
inline void copy_transparent(uint8_t* dst, const uint8_t* src, size_t n) {
    using namespace detail;
    if (n > 32) return copy_transparent_long(dst, src, n);
    if (n >= 16) {
        const uint8_t *s2 = src + n - 16;
        uint8_t* d2 = dst + n - 16;
        const __m128i a = over(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)));
        const __m128i b = over(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s2)), _mm_loadu_si128(reinterpret_cast<const __m128i*>(d2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d2), b);
    } else if (n >= 8) {
        const __m128i a = over(load8(src), load8(dst)), b = over(load8(src + n - 8), load8(dst + n - 8));
        store8(dst, a);
        store8(dst + n - 8, b);
    } else if (n >= 4) {
        const __m128i a = over(load4(src), load4(dst)), b = over(load4(src + n - 4), load4(dst + n - 4));
        store4(dst, a);
        store4(dst + n - 4, b);
    } else {
        for (size_t i = 0; i < n; ++i) dst[i] = src[i] ? src[i] : dst[i];
    }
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
