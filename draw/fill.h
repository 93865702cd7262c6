// Runs of one colour, the inner loop of the boxes and flat triangles. Rows
// are at most 320 bytes, where a call of memset costs more than the stores,
// so a run is written with overlapping 16-byte stores (or one to four
// smaller ones below 16 bytes).
#pragma once
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/clip.h"

namespace twl {

inline void fill_bytes(uint8_t* dst, uint8_t colour, size_t n) {
    if (n >= 16) {
        const __m128i v = _mm_set1_epi8(char(colour));
        for (size_t i = 0; i + 16 < n; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 16), v);
    } else if (n >= 8) {
        const uint64_t v = colour * 0x0101010101010101ull;
        std::memcpy(dst, &v, 8), std::memcpy(dst + n - 8, &v, 8);
    } else if (n >= 4) {
        const uint32_t v = colour * 0x01010101u;
        std::memcpy(dst, &v, 4), std::memcpy(dst + n - 4, &v, 4);
    } else if (n >= 2) {
        const uint16_t v = uint16_t(colour * 0x0101u);
        std::memcpy(dst, &v, 2), std::memcpy(dst + n - 2, &v, 2);
    } else if (n == 1) {
        *dst = colour;
    }
}

// Sets the pixels xa..xb of a row (a layer row's byte 0) that lie inside c's
// columns.
inline void fill_run(uint8_t* row, int xa, int xb, const ClipRect& c, uint8_t colour) {
    xa = std::max(xa, c.left);
    xb = std::min(xb, c.right);
    if (xa <= xb) fill_bytes(row + xa, colour, size_t(xb - xa + 1));
}

}  // namespace twl
