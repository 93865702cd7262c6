/*
 * Copies long pixel runs, keeping the destination wherever the source byte is 0. One kernel is
 * picked during static initialization and called through a pointer. The wider kernels do whole
 * blocks and hand the remainder to the next narrower one.
 */
#include "core/pixels.h"

#include "core/cpu_features.h"

#include <immintrin.h>

namespace twl {

namespace {

void copy_transparent_bytes(uint8_t* dst, const uint8_t* src, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (src[i]) dst[i] = src[i];
}

void copy_transparent_sse2(uint8_t* dst, const uint8_t* src, size_t n) {
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        // Where the source is 0 it contributes nothing to the OR.
        __m128i keep = _mm_and_si128(_mm_cmpeq_epi8(s, zero), d);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(s, keep));
    }
    copy_transparent_bytes(dst + i, src + i, n - i);
}

#if TWL_X86
TWL_TARGET_AVX2 void copy_transparent_avx2(uint8_t* dst, const uint8_t* src, size_t n) {
    const __m256i zero = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        __m256i clear = _mm256_cmpeq_epi8(s, zero);
        // The compare gives 0xFF where the source is 0, and the blend takes the destination byte
        // there.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_blendv_epi8(s, d, clear));
    }
    // The tail runs legacy SSE code: clear the upper halves first, or each
    // switch stalls for about a hundred nanoseconds.
    _mm256_zeroupper();
    // Fewer than 32 bytes remain: a run of 55 goes as 32 here, 16 in the SSE2 loop and 7 singly.
    copy_transparent_sse2(dst + i, src + i, n - i);
}
#endif

using Kernel = void (*)(uint8_t*, const uint8_t*, size_t);

// With no avx512 entry, that level gets the AVX2 kernel. The pointer is null until this
// initializer has run, so static initializers elsewhere must not rely on it.
const Kernel kCopyTransparent = pick_kernel<Kernel>({
    {Isa::plain, copy_transparent_bytes},
    {Isa::sse2, copy_transparent_sse2},
#if TWL_X86
    {Isa::avx2, copy_transparent_avx2},
#endif
});

}  // namespace

void copy_transparent_long(uint8_t* dst, const uint8_t* src, size_t n) { kCopyTransparent(dst, src, n); }

}  // namespace twl
