// Flat and Gouraud-shaded triangles: 16.16 fixed-point edges walked row by row
// into the state record's edge tables, then each row of the tables filled
// from its left to its right end inside the clip box. The shaded kernel of
// the avx512 level works the same rows out 16 at a time, without the tables.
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
inline int64_t edge_step(int diff, int rows) { return rows ? diff * kOne / rows : 0; }

template <bool Shaded>
struct EdgeWalk {
    int64_t x, x_step, colour = 0, colour_step = 0;

    EdgeWalk(const Vertex& a, const Vertex& b, int y) {
        const int rows = b.y - a.y, skipped = y - a.y;
        x_step = edge_step(b.x - a.x, rows);
        x = a.x * kOne + skipped * x_step;
        if constexpr (Shaded) {
            colour_step = edge_step(b.colour - a.colour, rows);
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
// Three compare-and-exchanges, in this order: vertex 1 is the top, 3 the
// bottom, and vertices on one row keep the order they were given in.
inline void sort_by_row(Vertex& v1, Vertex& v2, Vertex& v3) {
    if (v1.y > v2.y) std::swap(v1, v2);
    if (v1.y > v3.y) std::swap(v1, v3);
    if (v2.y > v3.y) std::swap(v2, v3);
}

template <bool Shaded>
std::pair<int, int> walk_triangle(Vertex v1, Vertex v2, Vertex v3, const EdgeTables& t, const ClipRect& c) {
    sort_by_row(v1, v2, v3);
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

// TWLgtri's work, layer resolving included: the kernel is called straight
// from TWLgtri with its arguments as they came.
using ShadeTriangle = void (*)(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t,
                               int16_t);

// Through the state record's edge tables.
void shade_through_tables(int16_t layer, int16_t x1, int16_t y1, int16_t colour1, int16_t x2, int16_t y2,
                          int16_t colour2, int16_t x3, int16_t y3, int16_t colour3) {
    uint8_t* pixels = resolve_layer(layer);
    if (!pixels) return;
    const EdgeTables t = edge_tables();
    const ClipRect c = clip_rect();
    const auto [first, last] = walk_triangle<true>({x1, y1, colour1}, {x2, y2, colour2}, {x3, y3, colour3}, t, c);
    ShadedRuns runs;
    runs.pixels = pixels, runs.count = last - first + 1;
    if (runs.count > 0) shade_rows(runs, t, c, first);
}

#if TWL_X86
// GCC 12's AVX-512 headers start some results from a deliberately
// uninitialised vector, which its own warnings then report.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The whole shaded triangle in blocks of 16 rows, one row per 32-bit lane,
// without the edge tables (working storage that means nothing between
// calls). A row's table entries are bits 16..31 of its 16.16 edge values,
// so the edges are walked in 32-bit arithmetic, whose wrap-around leaves
// those bits as the 64-bit walk has them: the edge from a at row y is
// a * 65536 + (y - a.y) * step, the step truncated to 32 bits.
constexpr int kBlockRows = 16;

// One block's runs, as ShadedRuns keeps them, with each run's store mask
// (its first n of 32 bytes) and its step times 16.
struct RunBlock {
    alignas(64) int32_t at[kBlockRows], n[kBlockRows];
    alignas(64) uint32_t value[kBlockRows], step[kBlockRows], step16[kBlockRows], mask[kBlockRows];
};

// Byte 2 of each 32-bit lane of two vectors: the pixels of 32 values.
TWL_TARGET_AVX512 inline __m512i pixel_bytes(__m512i lo, __m512i hi) {
    const __m512i index =
        _mm512_set_epi8(126, 122, 118, 114, 110, 106, 102, 98, 94, 90, 86, 82, 78, 74, 70, 66, 62, 58, 54, 50, 46, 42,
                        38, 34, 30, 26, 22, 18, 14, 10, 6, 2, 126, 122, 118, 114, 110, 106, 102, 98, 94, 90, 86, 82, 78,
                        74, 70, 66, 62, 58, 54, 50, 46, 42, 38, 34, 30, 26, 22, 18, 14, 10, 6, 2);
    return _mm512_permutex2var_epi8(lo, index, hi);
}

// The colour steps of 16 rows, in double precision as put_eight_avx2 works
// them out.
TWL_TARGET_AVX512 inline __m512i span_steps_half(__m256i diff, __m256i pixels) {
    const __m512d x = _mm512_mul_pd(_mm512_cvtepi32_pd(diff), _mm512_set1_pd(65536.0));
    return _mm512_castsi256_si512(_mm512_cvttpd_epi32(_mm512_div_pd(x, _mm512_cvtepi32_pd(pixels))));
}

TWL_TARGET_AVX512 inline __m512i span_steps(__m512i diff, __m512i pixels) {
    const __m512i high_half = _mm512_set_epi64(7, 6, 5, 4, 7, 6, 5, 4);
    const __m512i low = span_steps_half(_mm512_castsi512_si256(diff), _mm512_castsi512_si256(pixels));
    const __m512i high = span_steps_half(_mm512_castsi512_si256(_mm512_permutexvar_epi64(high_half, diff)),
                                         _mm512_castsi512_si256(_mm512_permutexvar_epi64(high_half, pixels)));
    return _mm512_shuffle_i64x2(low, high, _MM_SHUFFLE(1, 0, 1, 0));
}

TWL_TARGET_AVX512 inline __m512i lane_numbers() {
    return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// Row i of a block: a run of up to 32 pixels is one masked store.
TWL_TARGET_AVX512 inline void shade_short_run_avx512(uint8_t* pixels, const RunBlock& r, int i) {
    const __m512i lo = _mm512_add_epi32(_mm512_set1_epi32(int(r.value[i])),
                                        _mm512_mullo_epi32(lane_numbers(), _mm512_set1_epi32(int(r.step[i]))));
    const __m512i hi = _mm512_add_epi32(lo, _mm512_set1_epi32(int(r.step16[i])));
    _mm256_mask_storeu_epi8(pixels + r.at[i], r.mask[i], _mm512_castsi512_si256(pixel_bytes(lo, hi)));
}

// A longer one, 64 pixels a block, the last one masked.
TWL_TARGET_AVX512 inline void shade_long_run_avx512(uint8_t* pixels, const RunBlock& r, int i) {
    uint8_t* dst = pixels + r.at[i];
    int n = r.n[i];
    const uint32_t value = r.value[i], step = r.step[i];
    const __m512i by16 = _mm512_set1_epi32(int(16 * step)), by64 = _mm512_set1_epi32(int(64 * step));
    __m512i a = _mm512_add_epi32(_mm512_set1_epi32(int(value)),
                                 _mm512_mullo_epi32(lane_numbers(), _mm512_set1_epi32(int(step))));
    __m512i b = _mm512_add_epi32(a, by16), c = _mm512_add_epi32(b, by16), d = _mm512_add_epi32(c, by16);
    for (;; dst += 64, n -= 64) {
        const __m512i bytes = _mm512_inserti64x4(pixel_bytes(a, b), _mm512_castsi512_si256(pixel_bytes(c, d)), 1);
        if (n <= 64) return _mm512_mask_storeu_epi8(dst, _bzhi_u64(~uint64_t(0), unsigned(n)), bytes);
        _mm512_storeu_si512(dst, bytes);
        a = _mm512_add_epi32(a, by64), b = _mm512_add_epi32(b, by64), c = _mm512_add_epi32(c, by64),
        d = _mm512_add_epi32(d, by64);
    }
}

// Rows i.. count - 1 of a block, from its first run of more than 32 pixels
// on: kept out of the loop of the short runs, which a small triangle's rows
// all are.
[[gnu::noinline]] TWL_TARGET_AVX512 void shade_rows_avx512(uint8_t* pixels, const RunBlock& r, int i, int count) {
    for (; i < count; ++i)
        if (r.n[i] > 32)
            shade_long_run_avx512(pixels, r, i);
        else
            shade_short_run_avx512(pixels, r, i);
}

TWL_TARGET_AVX512 void shade_triangle_avx512(int16_t layer, int16_t x1, int16_t y1, int16_t colour1, int16_t x2,
                                             int16_t y2, int16_t colour2, int16_t x3, int16_t y3, int16_t colour3) {
    uint8_t* pixels = resolve_layer(layer);
    if (!pixels) return;
    Vertex v1{x1, y1, colour1}, v2{x2, y2, colour2}, v3{x3, y3, colour3};
    sort_by_row(v1, v2, v3);
    const ClipRect c = clip_rect();
    const int first = std::max(v1.y, c.top), last = std::min(v3.y, c.bottom);
    if (first > last) return;
    const __m512i lanes = lane_numbers();
    // An edge's value at rows first.. first + 15, and its step over 16 rows.
    struct Edge {
        __m512i at, block;
    };
    const auto edge = [&](int start, int from_row, int64_t step64) TWL_TARGET_AVX512 {
        const uint32_t step = uint32_t(step64);
        const uint32_t at_first = uint32_t(start) * 65536u + uint32_t(first - from_row) * step;
        const __m512i s = _mm512_set1_epi32(int(step));
        return Edge{_mm512_add_epi32(_mm512_set1_epi32(int(at_first)), _mm512_mullo_epi32(lanes, s)),
                    _mm512_slli_epi32(s, 4)};
    };
    const int rows12 = v2.y - v1.y, rows23 = v3.y - v2.y, rows13 = v3.y - v1.y;
    Edge x12 = edge(v1.x, v1.y, edge_step(v2.x - v1.x, rows12)), x23 = edge(v2.x, v2.y, edge_step(v3.x - v2.x, rows23));
    Edge x13 = edge(v1.x, v1.y, edge_step(v3.x - v1.x, rows13));
    Edge c12 = edge(v1.colour, v1.y, edge_step(v2.colour - v1.colour, rows12));
    Edge c23 = edge(v2.colour, v2.y, edge_step(v3.colour - v2.colour, rows23));
    Edge c13 = edge(v1.colour, v1.y, edge_step(v3.colour - v1.colour, rows13));
    const __m512i one = _mm512_set1_epi32(1), clip_left = _mm512_set1_epi32(c.left),
                  clip_right = _mm512_set1_epi32(c.right);
    const __m512i second = _mm512_set1_epi32(v2.y);  // the first row of the second short edge
    __m512i row = _mm512_add_epi32(_mm512_set1_epi32(first), lanes);
    RunBlock b;
    for (int y = first;;) {
        // The rows' table entries, as walk_triangle puts them in order.
        const __mmask16 lower = _mm512_cmpge_epi32_mask(row, second);
        const __m512i short_x = _mm512_srai_epi32(_mm512_mask_blend_epi32(lower, x12.at, x23.at), 16);
        const __m512i short_colour = _mm512_srai_epi32(_mm512_mask_blend_epi32(lower, c12.at, c23.at), 16);
        const __m512i long_x = _mm512_srai_epi32(x13.at, 16), long_colour = _mm512_srai_epi32(c13.at, 16);
        const __mmask16 swap = _mm512_cmpge_epi32_mask(short_x, long_x);
        const __m512i left = _mm512_min_epi32(short_x, long_x), right = _mm512_max_epi32(short_x, long_x);
        const __m512i left_colour = _mm512_mask_blend_epi32(swap, short_colour, long_colour);
        const __m512i right_colour = _mm512_mask_blend_epi32(swap, long_colour, short_colour);
        // The runs, as put_eight_avx2 works them out.
        const __m512i from = _mm512_max_epi32(left, clip_left), to = _mm512_min_epi32(right, clip_right);
        const __m512i pixels_in_row = _mm512_add_epi32(_mm512_sub_epi32(right, left), one);
        const __m512i diff = _mm512_sub_epi32(right_colour, left_colour);
        const __m512i step = span_steps(diff, pixels_in_row);
        const __mmask16 empty = _mm512_cmpeq_epi32_mask(left, _mm512_set1_epi32(kEmptyRow));
        const __m512i n =
            _mm512_max_epi32(_mm512_maskz_sub_epi32(~empty, _mm512_add_epi32(to, one), from), _mm512_setzero_si512());
        const __mmask16 some = _mm512_cmpgt_epi32_mask(n, _mm512_setzero_si512());
        const __m512i value = _mm512_add_epi32(_mm512_slli_epi32(left_colour, 16),
                                               _mm512_mullo_epi32(_mm512_sub_epi32(from, left), step));
        _mm512_store_si512(b.at,
                           _mm512_maskz_add_epi32(some, _mm512_mullo_epi32(row, _mm512_set1_epi32(kLayerWidth)), from));
        _mm512_store_si512(b.n, n);
        _mm512_store_si512(b.value, value);
        _mm512_store_si512(b.step, step);
        _mm512_store_si512(b.step16, _mm512_slli_epi32(step, 4));
        _mm512_store_si512(b.mask,
                           _mm512_andnot_si512(_mm512_sllv_epi32(_mm512_set1_epi32(-1), n), _mm512_set1_epi32(-1)));
        const int count = std::min(kBlockRows, last - y + 1);
#pragma GCC unroll 1
        for (int i = 0; i < count; ++i) {
            if (b.n[i] > 32) {
                shade_rows_avx512(pixels, b, i, count);
                break;
            }
            shade_short_run_avx512(pixels, b, i);
        }
        if ((y += kBlockRows) > last) return;
        for (Edge* e : {&x12, &x23, &x13, &c12, &c23, &c13}) e->at = _mm512_add_epi32(e->at, e->block);
        row = _mm512_add_epi32(row, _mm512_set1_epi32(kBlockRows));
    }
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

const ShadeTriangle shade_triangle = pick_kernel<ShadeTriangle>({
    {Isa::plain, shade_through_tables},
#if TWL_X86
    {Isa::avx512, shade_triangle_avx512},
#endif
});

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
    shade_triangle(layer, x1, y1, colour1, x2, y2, colour2, x3, y3, colour3);
}
