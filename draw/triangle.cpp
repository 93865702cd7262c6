// Flat and Gouraud-shaded triangles: 16.16 fixed-point edges walked row by row
// into the state record's edge tables, then each row of the tables filled
// from its left to its right end inside the clip box.
#include <tarnwell/draw.h>

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>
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

// An edge a -> b (a.y <= b.y) from row y on: x and colour in 16.16, stepped
// one row at a time; a flat edge stays at its first vertex. Steps are 16.16
// quotients truncated toward zero; each row gets the integer part, rounded
// down. Values are kept in 64 bits so that differences beyond 16 bits cannot
// overflow, and the first row's value is computed directly, so rows above
// the clip box cost nothing.
template <bool Shaded>
struct EdgeWalk {
    int64_t x, x_step, colour = 0, colour_step = 0;

    EdgeWalk(const Vertex& a, const Vertex& b, int y) {
        const int rows = b.y - a.y, skipped = y - a.y;
        x_step = rows ? (b.x - a.x) * kOne / rows : 0;
        x = a.x * kOne + skipped * x_step;
        if constexpr (Shaded) {
            colour_step = rows ? (b.colour - a.colour) * kOne / rows : 0;
            colour = a.colour * kOne + skipped * colour_step;
        }
    }
    int16_t row_x() const { return int16_t(x >> 16); }
    int16_t row_colour() const { return int16_t(colour >> 16); }
    void next() {
        x += x_step;
        if constexpr (Shaded) colour += colour_step;
    }
};

// Fills the tables for the rows of the clip box the triangle spans and gives
// those rows; the rest keep the empty-row marker. A row's short-edge entry
// comes from the edge from vertex 1 to vertex 2 above vertex 2's row and
// from the edge on to vertex 3 from there down (so vertex 2's row starts the
// second edge), its long-edge entry from the edge from vertex 1 to vertex 3
// (vertex 1's own when all three share a row), and the two are put in order:
// exchanged, colours with them, when the short edge's x is not below the
// long edge's.
template <bool Shaded>
std::pair<int, int> walk_triangle(Vertex v1, Vertex v2, Vertex v3, const EdgeTables& t, const ClipRect& c) {
    // Three compare-and-exchanges, in this order.
    if (v1.y > v2.y) std::swap(v1, v2);
    if (v1.y > v3.y) std::swap(v1, v3);
    if (v2.y > v3.y) std::swap(v2, v3);
    // The empty-row marker in every row, eight rows a store.
    static_assert(kLayerHeight % 8 == 0);
#pragma GCC unroll 25
    for (int y = 0; y < kLayerHeight; y += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t.left_x + y), _mm_set1_epi16(kEmptyRow));
    const int first = std::max(v1.y, c.top), last = std::min(v3.y, c.bottom);
    if (first > last) return {first, last};
    EdgeWalk<Shaded> long_edge(v1, v3, first);
    const auto walk = [&](EdgeWalk<Shaded> short_edge, int y, int end) {
        for (; y < end; ++y, short_edge.next(), long_edge.next()) {
            int16_t left = short_edge.row_x(), right = long_edge.row_x();
            const bool swap = left >= right;
            if (swap) std::swap(left, right);
            t.left_x[y] = left, t.right_x[y] = right;
            if constexpr (Shaded) {
                int16_t left_colour = short_edge.row_colour(), right_colour = long_edge.row_colour();
                if (swap) std::swap(left_colour, right_colour);
                t.left_colour[y] = left_colour, t.right_colour[y] = right_colour;
            }
        }
    };
    const int split = std::clamp(v2.y, first, last + 1);  // the first row of the second edge
    if (first < split) walk(EdgeWalk<Shaded>(v1, v2, first), first, split);
    if (split <= last) walk(EdgeWalk<Shaded>(v2, v3, split), split, last + 1);
    return {first, last};
}

// Reciprocals for dividing a colour difference d (|d| < 2^16) times 65536 by
// a row's pixel count n <= 320: with m = ceil(2^41 / n), d * m / 2^25 is
// d * 65536 / n plus less than d * 65536 * n / (n * 2^41) < 1 / n, which
// never reaches the next integer; d * m stays below 2^57.
constexpr int kReciprocalSpans = kLayerWidth;
constexpr std::array<uint64_t, kReciprocalSpans + 1> kReciprocals = [] {
    std::array<uint64_t, kReciprocalSpans + 1> m{};
    for (uint64_t n = 1; n <= kReciprocalSpans; ++n) m[n] = ((uint64_t(1) << 41) + n - 1) / n;
    return m;
}();

// The colour step of a row, diff * 65536 / n truncated toward zero, in its
// low 32 bits (all the row needs).
inline uint32_t span_step(int diff, int n) {
    if (n > kReciprocalSpans) return uint32_t(diff * kOne / n);
    const uint64_t q = (uint64_t(diff < 0 ? -diff : diff) * kReciprocals[n]) >> 25;
    return diff < 0 ? uint32_t(0 - q) : uint32_t(q);
}

// The part of a shaded row inside the clip box: n pixels from dst (none when
// n <= 0), the first with the 16.16 value value, each next one step further.
// The colour runs from the left colour with a step of the colour difference
// divided by the pixel count, so the right end falls short of the right
// colour, and clipped pixels advance the value too. Values wrap at 32 bits;
// only their bits 16..23 are written, which the wrap-around leaves exact.
struct ShadedRun {
    uint8_t* dst;
    int n;
    uint32_t value, step;
};

// The runs of a triangle's rows, all worked out before any is filled, so
// that filling one row does not wait on working out the next; kept column by
// column so that eight rows can be worked out at once.
struct ShadedRuns {
    uint8_t* pixels;
    int count;
    alignas(32) int32_t at[kLayerHeight], n[kLayerHeight];
    alignas(32) uint32_t value[kLayerHeight], step[kLayerHeight];

    ShadedRun operator[](int i) const { return {pixels + at[i], n[i], value[i], step[i]}; }

    void put(int i, const EdgeTables& t, const ClipRect& c, int y) {
        const int left = t.left_x[y], right = t.right_x[y], left_colour = t.left_colour[y];
        const int first = std::max(left, c.left), last = std::min(right, c.right);
        step[i] = span_step(t.right_colour[y] - left_colour, right - left + 1);
        at[i] = y * kLayerWidth + first;
        n[i] = left == kEmptyRow ? 0 : last - first + 1;
        value[i] = uint32_t(left_colour) * 65536u + uint32_t(first - left) * step[i];
    }
};

inline void shade_run_bytes(ShadedRun r) {
    uint32_t value = r.value;
    for (int i = 0; i < r.n; ++i, value += r.step) r.dst[i] = uint8_t(value >> 16);
}

// 16 pixels a block: four vectors of four 32-bit values. A run that does not
// end on a whole block ends with one block overlapping the one before,
// which writes the same values again.
inline void shade_run_sse2(ShadedRun r) {
    if (r.n < 16) return shade_run_bytes(r);
    const uint32_t step = r.step;
    const __m128i four = _mm_set1_epi32(int(4 * step)), block = _mm_set1_epi32(int(16 * step));
    const __m128i low_byte = _mm_set1_epi32(0xFF);
    __m128i v0 = _mm_setr_epi32(int(r.value), int(r.value + step), int(r.value + 2 * step), int(r.value + 3 * step));
    __m128i v1 = _mm_add_epi32(v0, four), v2 = _mm_add_epi32(v1, four), v3 = _mm_add_epi32(v2, four);
    const auto store = [&](uint8_t* at) {
        const __m128i b0 = _mm_and_si128(_mm_srli_epi32(v0, 16), low_byte);
        const __m128i b1 = _mm_and_si128(_mm_srli_epi32(v1, 16), low_byte);
        const __m128i b2 = _mm_and_si128(_mm_srli_epi32(v2, 16), low_byte);
        const __m128i b3 = _mm_and_si128(_mm_srli_epi32(v3, 16), low_byte);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(_mm_packs_epi32(b0, b1), _mm_packs_epi32(b2, b3)));
    };
    const auto advance = [&](__m128i by) {
        v0 = _mm_add_epi32(v0, by), v1 = _mm_add_epi32(v1, by), v2 = _mm_add_epi32(v2, by), v3 = _mm_add_epi32(v3, by);
    };
    uint8_t* at = r.dst;
    uint8_t* const end = r.dst + r.n - 16;  // where the last block starts
    for (store(at); at + 16 <= end; store(at)) at += 16, advance(block);
    if (at < end) advance(_mm_set1_epi32(int(uint32_t(end - at) * step))), store(end);
}

template <void (*Run)(ShadedRun)>
inline __attribute__((always_inline)) void shade_runs(const ShadedRuns& runs) {
    for (int i = 0; i < runs.count; ++i)
        if (runs.n[i] > 0) Run(runs[i]);
}

template <void (*Run)(ShadedRun)>
void shade_rows_one_by_one(ShadedRuns& runs, const EdgeTables& t, const ClipRect& c, int first) {
    for (int i = 0; i < runs.count; ++i) runs.put(i, t, c, first + i);
    shade_runs<Run>(runs);
}

#if TWL_X86
// 32 pixels a block in four vectors whose 32-bit lane j holds one of the
// pixels 4j..4j+3 each: a and c hold the values of pixels 4j and 4j+2, with
// the pixel's bits in byte 2, and b and d those of pixels 4j+1 and 4j+3
// shifted up by 8 bits, with the pixel's bits in byte 3 (sums of shifted
// values are the shifted sums, wrapping alike). Two byte blends, a shift and
// a word blend put the four bytes of each lane in order.
TWL_TARGET_AVX2 inline __m256i shaded_block(__m256i a, __m256i b, __m256i c, __m256i d) {
    const __m256i byte3 = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i ab = _mm256_blendv_epi8(a, b, byte3), cd = _mm256_blendv_epi8(c, d, byte3);
    return _mm256_blend_epi16(_mm256_srli_epi32(ab, 16), cd, 0xAA);
}

TWL_TARGET_AVX2 inline void shade_run_avx2(ShadedRun r) {
    const __m256i step = _mm256_set1_epi32(int(r.step));
    __m256i a = _mm256_add_epi32(_mm256_set1_epi32(int(r.value)),
                                 _mm256_mullo_epi32(step, _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28)));
    __m256i c = _mm256_add_epi32(a, _mm256_slli_epi32(step, 1));
    __m256i b = _mm256_slli_epi32(_mm256_add_epi32(a, step), 8), d = _mm256_slli_epi32(_mm256_add_epi32(c, step), 8);
    if (r.n < 32) {
        // The block over the layer's bytes with the run's first n taken from
        // it: the bytes after the run are written back as they were. A run
        // ends by byte 63,999 of its layer, so the block stays inside the
        // layer's 65,536 bytes.
        const __m256i run = _mm256_cmpgt_epi8(_mm256_set1_epi8(char(r.n)),
                                              _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                               18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31));
        __m256i* at = reinterpret_cast<__m256i*>(r.dst);
        return _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), shaded_block(a, b, c, d), run));
    }
    // A run that does not end on a whole block gets one block ending at its
    // end first, overlapping the whole blocks that follow.
    if (r.n % 32) {
        const __m256i by = _mm256_set1_epi32(int(uint32_t(r.n - 32) * r.step)), by8 = _mm256_slli_epi32(by, 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.dst + r.n - 32),
                            shaded_block(_mm256_add_epi32(a, by), _mm256_add_epi32(b, by8), _mm256_add_epi32(c, by),
                                         _mm256_add_epi32(d, by8)));
    }
    const __m256i block = _mm256_slli_epi32(step, 5), block8 = _mm256_slli_epi32(step, 13);
    uint8_t* at = r.dst;
    for (int blocks = r.n / 32; blocks > 0; --blocks, at += 32) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), shaded_block(a, b, c, d));
        a = _mm256_add_epi32(a, block), b = _mm256_add_epi32(b, block8);
        c = _mm256_add_epi32(c, block), d = _mm256_add_epi32(d, block8);
    }
}

// Eight rows' runs at once, as ShadedRuns::put works out one. The step's
// division is done in double precision, which gives the quotient truncated
// toward zero exactly: the dividend is below 2^33 and the divisor at most
// 65536, so a quotient that is not a whole number lies at least 1/65536 from
// one, far more than its rounding error, while whole ones come out exact.
// The quotient fits the conversion's 32 bits except on one-pixel rows,
// whose step is never used.
TWL_TARGET_AVX2 void put_eight_avx2(ShadedRuns& runs, int i, const EdgeTables& t, const ClipRect& c, int y) {
    const auto column = [&](const int16_t* table) TWL_TARGET_AVX2 {
        return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + y)));
    };
    const __m256i left = column(t.left_x), right = column(t.right_x);
    const __m256i left_colour = column(t.left_colour), diff = _mm256_sub_epi32(column(t.right_colour), left_colour);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i first = _mm256_max_epi32(left, _mm256_set1_epi32(c.left));
    const __m256i last = _mm256_min_epi32(right, _mm256_set1_epi32(c.right));
    const __m256i pixels = _mm256_add_epi32(_mm256_sub_epi32(right, left), one);
    const auto quotient = [](__m128i d, __m128i p) TWL_TARGET_AVX2 {
        const __m256d x = _mm256_mul_pd(_mm256_cvtepi32_pd(d), _mm256_set1_pd(65536.0));
        return _mm256_cvttpd_epi32(_mm256_div_pd(x, _mm256_cvtepi32_pd(p)));
    };
    const __m256i step = _mm256_setr_m128i(quotient(_mm256_castsi256_si128(diff), _mm256_castsi256_si128(pixels)),
                                           quotient(_mm256_extracti128_si256(diff, 1), _mm256_extracti128_si256(pixels, 1)));
    const __m256i empty = _mm256_cmpeq_epi32(left, _mm256_set1_epi32(kEmptyRow));
    const __m256i rows = _mm256_mullo_epi32(_mm256_add_epi32(_mm256_set1_epi32(y), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)),
                                            _mm256_set1_epi32(kLayerWidth));
    const __m256i value = _mm256_add_epi32(_mm256_slli_epi32(left_colour, 16), _mm256_mullo_epi32(_mm256_sub_epi32(first, left), step));
    _mm256_store_si256(reinterpret_cast<__m256i*>(runs.step + i), step);
    _mm256_store_si256(reinterpret_cast<__m256i*>(runs.value + i), value);
    _mm256_store_si256(reinterpret_cast<__m256i*>(runs.at + i), _mm256_add_epi32(rows, first));
    _mm256_store_si256(reinterpret_cast<__m256i*>(runs.n + i),
                       _mm256_andnot_si256(empty, _mm256_add_epi32(_mm256_sub_epi32(last, first), one)));
}

TWL_TARGET_AVX2 void shade_rows_avx2(ShadedRuns& runs, const EdgeTables& t, const ClipRect& c, int first) {
    int i = 0;
    for (; i + 8 <= runs.count; i += 8) put_eight_avx2(runs, i, t, c, first + i);
    for (; i < runs.count; ++i) runs.put(i, t, c, first + i);
    shade_runs<shade_run_avx2>(runs);
}
#endif

using ShadeRows = void (*)(ShadedRuns&, const EdgeTables&, const ClipRect&, int);

const ShadeRows shade_rows = pick_kernel<ShadeRows>({
    {Isa::plain, shade_rows_one_by_one<shade_run_bytes>},
    {Isa::sse2, shade_rows_one_by_one<shade_run_sse2>},
#if TWL_X86
    {Isa::avx2, shade_rows_avx2},
#endif
});

EdgeTables edge_tables() {
    auto& tables = state().edge_tables;
    return {tables[0], tables[1], tables[2], tables[3]};
}

}  // namespace

}  // namespace twl

using namespace twl;

void TWLtri(int16_t layer, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t colour) {
    uint8_t* p = resolve_layer(layer);
    if (!p) return;
    const EdgeTables t = edge_tables();
    const ClipRect c = clip_rect();
    const auto [first, last] = walk_triangle<false>({x1, y1, 0}, {x2, y2, 0}, {x3, y3, 0}, t, c);
    for (int y = first; y <= last; ++y)
        if (t.left_x[y] != kEmptyRow) fill_run(p + y * kLayerWidth, t.left_x[y], t.right_x[y], c, uint8_t(colour));
}

void TWLgtri(int16_t layer, int16_t x1, int16_t y1, int16_t colour1, int16_t x2, int16_t y2, int16_t colour2, int16_t x3,
             int16_t y3, int16_t colour3) {
    uint8_t* p = resolve_layer(layer);
    if (!p) return;
    const EdgeTables t = edge_tables();
    const ClipRect c = clip_rect();
    const auto [first, last] = walk_triangle<true>({x1, y1, colour1}, {x2, y2, colour2}, {x3, y3, colour3}, t, c);
    ShadedRuns runs;
    runs.pixels = p, runs.count = last - first + 1;
    if (runs.count > 0) shade_rows(runs, t, c, first);
}
