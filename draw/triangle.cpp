// Flat and Gouraud-shaded triangles: 16.16 fixed-point edges walked row by row
// into the state record's edge tables, then each row filled from its left to
// its right end inside the clip box.
#include <tarnwell/draw.h>

#include <immintrin.h>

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

// Walks the edge a -> b (a.y <= b.y) into xs, and into cs when shaded, for the
// rows between top and bottom, and calls done(y) after each row written. A
// flat edge gives its first vertex. Steps are 16.16 quotients truncated toward
// zero; each row gets the integer part, rounded down. Values are kept in 64
// bits so that differences beyond 16 bits cannot overflow, and a row's value
// is computed directly, so rows above the clip box cost nothing.
template <bool Shaded, class Done>
void walk_edge(const Vertex& a, const Vertex& b, int16_t* xs, int16_t* cs, int top, int bottom, Done&& done) {
    if (a.y == b.y) {
        if (a.y < top || a.y > bottom) return;
        xs[a.y] = int16_t(a.x);
        if constexpr (Shaded) cs[a.y] = int16_t(a.colour);
        done(a.y);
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
        xs[y] = int16_t(x >> 16);
        x += x_step;
        if constexpr (Shaded) {
            cs[y] = int16_t(c >> 16);
            c += c_step;
        }
        done(y);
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
// 32 pixels a block: four vectors of eight 32-bit values. The in-lane packs
// leave the four-pixel groups in the order 0 2 4 6 1 3 5 7, put right by one
// cross-lane permute.
__attribute__((target("avx2"))) void shade_run_avx2(uint8_t* dst, int n, uint32_t value, uint32_t step) {
    if (n < 32) return shade_run_sse2(dst, n, value, step);
    const __m256i eight = _mm256_set1_epi32(int(8 * step)), low_byte = _mm256_set1_epi32(0xFF);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    __m256i v0 = _mm256_add_epi32(_mm256_set1_epi32(int(value)),
                                  _mm256_mullo_epi32(_mm256_set1_epi32(int(step)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    __m256i v1 = _mm256_add_epi32(v0, eight), v2 = _mm256_add_epi32(v1, eight), v3 = _mm256_add_epi32(v2, eight);
    auto store = [&](uint8_t* at) __attribute__((target("avx2"))) {
        const __m256i b0 = _mm256_and_si256(_mm256_srli_epi32(v0, 16), low_byte);
        const __m256i b1 = _mm256_and_si256(_mm256_srli_epi32(v1, 16), low_byte);
        const __m256i b2 = _mm256_and_si256(_mm256_srli_epi32(v2, 16), low_byte);
        const __m256i b3 = _mm256_and_si256(_mm256_srli_epi32(v3, 16), low_byte);
        const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(b0, b1), _mm256_packs_epi32(b2, b3));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_permutevar8x32_epi32(packed, order));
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

// A shaded row from left to right: the colour runs from the left colour with
// a step of the colour difference divided by the pixel count, so the right
// end falls short of the right colour. Clipped pixels advance the value too.
void shade_row(uint8_t* row, int left, int right, int left_colour, int right_colour, const ClipRect& c) {
    const int first = std::max(left, c.left), last = std::min(right, c.right);
    if (first > last) return;
    const int64_t step = (right_colour - left_colour) * kOne / (right - left + 1);
    const int64_t value = left_colour * kOne + (first - left) * step;
    shade_run(row + first, last - first + 1, uint32_t(value), uint32_t(step));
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

    auto nothing = [](int) {};
    walk_edge<Shaded>(v1, v2, t.left_x, t.left_colour, c.top, c.bottom, nothing);
    walk_edge<Shaded>(v2, v3, t.left_x, t.left_colour, c.top, c.bottom, nothing);
    walk_edge<Shaded>(v1, v3, t.right_x, t.right_colour, c.top, c.bottom, [&](int y) {
        if (t.left_x[y] >= t.right_x[y]) {
            std::swap(t.left_x[y], t.right_x[y]);
            if constexpr (Shaded) std::swap(t.left_colour[y], t.right_colour[y]);
        }
    });

    // Only rows v1.y..v3.y can hold anything but the empty marker.
    const int last = std::min(v3.y, c.bottom);
    for (int y = std::max(v1.y, c.top); y <= last; ++y) {
        if (t.left_x[y] == kEmptyRow) continue;
        uint8_t* row = p + y * kLayerWidth;
        if constexpr (Shaded)
            shade_row(row, t.left_x[y], t.right_x[y], t.left_colour[y], t.right_colour[y], c);
        else
            fill_run(row, t.left_x[y], t.right_x[y], c, colour);
    }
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
