// Flat and Gouraud-shaded triangles: 16.16 fixed-point edges walked row by row
// into the state record's edge tables, then each row filled from its left to
// its right end inside the clip box.
#include <tarnwell/draw.h>

#include <immintrin.h>

#include <array>
#include <utility>

#include "core/cpu_features.h"
#include "core/resolver.h"
#include "draw/fill.h"

namespace twl {

namespace {

constexpr int16_t kEmptyRow = -32768;  // left-x entry of a row the triangle does not cover
constexpr int64_t kOne = 65536;        // 1.0 in 16.16

struct Vertex {
    int x, y, colour;
};

// The four tables of the state record, one entry per layer row.
struct EdgeTables {
    int16_t *left_x, *right_x, *left_colour, *right_colour;
};

// Walks the edge a -> b (a.y <= b.y) over the rows between top and bottom,
// calling row(y, x, colour) with each row's integer parts (colour 0 when not
// shaded). A flat edge gives its first vertex. Steps are 16.16 quotients truncated toward
// zero; each row gets the integer part, rounded down. Values are kept in 64
// bits so that differences beyond 16 bits cannot overflow, and a row's value
// is computed directly, so rows above the clip box cost nothing.
template <bool Shaded, class Row>
void walk_edge(const Vertex& a, const Vertex& b, int top, int bottom, Row&& row) {
    if (a.y == b.y) {
        if (a.y >= top && a.y <= bottom) row(a.y, int16_t(a.x), int16_t(a.colour));
        return;
    }
    const int first = std::max(a.y, top), last = std::min(b.y, bottom);
    if (first > last) return;
    const int rows = b.y - a.y, skipped = first - a.y;
    const int64_t x_step = (b.x - a.x) * kOne / rows;
    int64_t x = a.x * kOne + skipped * x_step;
    [[maybe_unused]] const int64_t c_step = (b.colour - a.colour) * kOne / rows;
    [[maybe_unused]] int64_t c = a.colour * kOne + skipped * c_step;
    for (int y = first; y <= last; ++y) {
        // The integer part lies between the two ends, so it fits the table.
        row(y, int16_t(x >> 16), Shaded ? int16_t(c >> 16) : int16_t(0));
        x += x_step;
        if constexpr (Shaded) c += c_step;
    }
}

// The shaded-run kernels: dst[i] = bits 16..23 of value + i * step for
// i < n. Only those bits are wanted, so 32-bit wrap-around gives them
// exactly. A run that does not end on a whole block ends with one block
// overlapping the one before, which writes the same values again.

void shade_run_bytes(uint8_t* dst, int n, uint32_t value, uint32_t step) {
    for (int i = 0; i < n; ++i, value += step) dst[i] = uint8_t(value >> 16);
}

// 16 pixels a block: four vectors of four 32-bit values.
void shade_run_sse2(uint8_t* dst, int n, uint32_t value, uint32_t step) {
    if (n < 16) return shade_run_bytes(dst, n, value, step);
    const __m128i four = _mm_set1_epi32(int(4 * step)), low_byte = _mm_set1_epi32(0xFF);
    __m128i v0 = _mm_setr_epi32(int(value), int(value + step), int(value + 2 * step), int(value + 3 * step));
    __m128i v1 = _mm_add_epi32(v0, four), v2 = _mm_add_epi32(v1, four), v3 = _mm_add_epi32(v2, four);
    auto store = [&](uint8_t* at) {
        const __m128i b0 = _mm_and_si128(_mm_srli_epi32(v0, 16), low_byte);
        const __m128i b1 = _mm_and_si128(_mm_srli_epi32(v1, 16), low_byte);
        const __m128i b2 = _mm_and_si128(_mm_srli_epi32(v2, 16), low_byte);
        const __m128i b3 = _mm_and_si128(_mm_srli_epi32(v3, 16), low_byte);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(_mm_packs_epi32(b0, b1), _mm_packs_epi32(b2, b3)));
    };
    auto advance = [&](uint32_t pixels) {
        const __m128i by = _mm_set1_epi32(int(pixels * step));
        v0 = _mm_add_epi32(v0, by), v1 = _mm_add_epi32(v1, by), v2 = _mm_add_epi32(v2, by), v3 = _mm_add_epi32(v3, by);
    };
    int i = 0;
    for (store(dst); (i += 16) + 16 <= n; store(dst + i)) advance(16);
    if (i < n) advance(uint32_t(n - i)), store(dst + n - 16);
}

#if TWL_X86
// Byte 2 of each 32-bit value to bytes 4k..4k+3 of its half, for k = 0..3;
// the rest 0.
alignas(32) constexpr auto kShadePick = [] {
    std::array<std::array<int8_t, 32>, 4> m{};
    for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 32; ++b) {
            const int j = (b & 15) - 4 * k;
            m[k][b] = int8_t(j >= 0 && j < 4 ? 4 * j + 2 : -128);
        }
    return m;
}();

// 32 pixels a block in four vectors of eight 32-bit values: vector k holds
// the pixels 4k..4k+3 in its low half and 16+4k..19+4k in its high half, so
// that one byte shuffle per vector puts each value's bits 16..23 straight at
// its pixel's byte, and the four are ORed into the block.
__attribute__((target("avx2"))) void shade_run_avx2(uint8_t* dst, int n, uint32_t value, uint32_t step) {
    if (n < 32) return shade_run_sse2(dst, n, value, step);
    const __m256i steps = _mm256_mullo_epi32(_mm256_set1_epi32(int(step)), _mm256_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19));
    const __m256i four = _mm256_set1_epi32(int(4 * step));
    __m256i v0 = _mm256_add_epi32(_mm256_set1_epi32(int(value)), steps);
    __m256i v1 = _mm256_add_epi32(v0, four), v2 = _mm256_add_epi32(v1, four), v3 = _mm256_add_epi32(v2, four);
    const __m256i* pick = reinterpret_cast<const __m256i*>(kShadePick.data());
    const __m256i p0 = _mm256_load_si256(pick), p1 = _mm256_load_si256(pick + 1);
    const __m256i p2 = _mm256_load_si256(pick + 2), p3 = _mm256_load_si256(pick + 3);
    auto store = [&](uint8_t* at) __attribute__((target("avx2"))) {
        const __m256i a = _mm256_or_si256(_mm256_shuffle_epi8(v0, p0), _mm256_shuffle_epi8(v1, p1));
        const __m256i b = _mm256_or_si256(_mm256_shuffle_epi8(v2, p2), _mm256_shuffle_epi8(v3, p3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_or_si256(a, b));
    };
    auto advance = [&](uint32_t pixels) __attribute__((target("avx2"))) {
        const __m256i by = _mm256_set1_epi32(int(pixels * step));
        v0 = _mm256_add_epi32(v0, by), v1 = _mm256_add_epi32(v1, by), v2 = _mm256_add_epi32(v2, by),
        v3 = _mm256_add_epi32(v3, by);
    };
    int i = 0;
    for (store(dst); (i += 32) + 32 <= n; store(dst + i)) advance(32);
    if (i < n) advance(uint32_t(n - i)), store(dst + n - 32);
}
#endif

using ShadeRun = void (*)(uint8_t*, int, uint32_t, uint32_t);

ShadeRun pick_shade_run() {
#if TWL_X86
    if (host_has_avx2()) return shade_run_avx2;
#endif
    return shade_run_sse2;
}

const ShadeRun shade_run = pick_shade_run();

// Reciprocals for dividing by the pixel counts of rows no wider than the
// layer: for n >= 2, with m = floor((2^64 - 1) / n) + 1 (at least 2^64 / n
// and less than 2^64 / n + 1), x * m / 2^64 exceeds x / n by less than
// x / 2^64, which for x * n < 2^64 never reaches the next integer.
constexpr int kReciprocalSpans = kLayerWidth;
constexpr std::array<uint64_t, kReciprocalSpans + 1> kReciprocals = [] {
    std::array<uint64_t, kReciprocalSpans + 1> m{};
    for (int n = 2; n <= kReciprocalSpans; ++n) m[n] = ~uint64_t(0) / uint64_t(n) + 1;
    return m;
}();

// The colour step of a row, diff * 65536 / n truncated toward zero, in its
// low 32 bits (all the row needs).
uint32_t span_step(int diff, int n) {
    if (n > kReciprocalSpans || diff <= -32768 || diff >= 32768) return uint32_t(diff * kOne / n);
    const uint64_t x = uint64_t(diff < 0 ? -diff : diff) << 16;  // below 2^31
    const uint64_t m = kReciprocals[n];
    // The high half of x * m from two 32-bit halves of m; no sum overflows.
    const uint64_t q = n == 1 ? x : (x * (m >> 32) + ((x * uint32_t(m)) >> 32)) >> 32;
    return diff < 0 ? uint32_t(0 - q) : uint32_t(q);
}

// A shaded row from left to right: the colour runs from the left colour with
// a step of the colour difference divided by the pixel count, so the right
// end falls short of the right colour. Clipped pixels advance the value too.
void shade_row(uint8_t* row, int left, int right, int left_colour, int right_colour, const ClipRect& c) {
    const int first = std::max(left, c.left), last = std::min(right, c.right);
    if (first > last) return;
    const uint32_t step = span_step(right_colour - left_colour, right - left + 1);
    const uint32_t value = uint32_t(left_colour) * 65536u + uint32_t(first - left) * step;
    shade_run(row + first, last - first + 1, value, step);
}

template <bool Shaded>
void fill_triangle(int16_t layer, Vertex v1, Vertex v2, Vertex v3, uint8_t colour) {
    uint8_t* p = resolve_layer(layer);
    if (!p) return;
    // Three compare-and-exchanges, in this order.
    if (v1.y > v2.y) std::swap(v1, v2);
    if (v1.y > v3.y) std::swap(v1, v3);
    if (v2.y > v3.y) std::swap(v2, v3);

    auto& tables = state().edge_tables;
    const EdgeTables t{tables[0], tables[1], tables[2], tables[3]};
    std::fill_n(t.left_x, kLayerHeight, kEmptyRow);
    const ClipRect c = clip_rect();

    const auto short_edge = [&](int y, int16_t x, int16_t colour) {
        t.left_x[y] = x;
        if constexpr (Shaded) t.left_colour[y] = colour;
    };
    walk_edge<Shaded>(v1, v2, c.top, c.bottom, short_edge);
    walk_edge<Shaded>(v2, v3, c.top, c.bottom, short_edge);
    // Each row is final once the long edge has reached it: put in order,
    // then filled unless its left end is the empty-row marker.
    walk_edge<Shaded>(v1, v3, c.top, c.bottom, [&](int y, int16_t right, int16_t right_colour) {
        int16_t left = t.left_x[y], left_colour = Shaded ? t.left_colour[y] : int16_t(0);
        if (left >= right) std::swap(left, right), std::swap(left_colour, right_colour);
        t.left_x[y] = left, t.right_x[y] = right;
        if constexpr (Shaded) t.left_colour[y] = left_colour, t.right_colour[y] = right_colour;
        if (left == kEmptyRow) return;
        uint8_t* row = p + y * kLayerWidth;
        if constexpr (Shaded)
            shade_row(row, left, right, left_colour, right_colour, c);
        else
            fill_run(row, left, right, c, colour);
    });
}

}  // namespace

}  // namespace twl

using namespace twl;

void TWLtri(int16_t layer, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t colour) {
    fill_triangle<false>(layer, {x1, y1, 0}, {x2, y2, 0}, {x3, y3, 0}, uint8_t(colour));
}

void TWLgtri(int16_t layer, int16_t x1, int16_t y1, int16_t colour1, int16_t x2, int16_t y2, int16_t colour2, int16_t x3,
             int16_t y3, int16_t colour3) {
    fill_triangle<true>(layer, {x1, y1, colour1}, {x2, y2, colour2}, {x3, y3, colour3}, 0);
}
