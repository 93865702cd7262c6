// The nearest colour of any palette, for the blender-map builders and for
// mapping pictures onto a palette.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <tarnwell/kit/blend.hpp>

#if defined(__SSE2__) || defined(__wasm_simd128__)
#include <emmintrin.h>
#define TWL_NEAREST_SIMD 1
#endif

namespace twl::kit {

// The nearest colour of a palette, searched among the few colours that can
// be nearest anywhere in the 8 x 8 x 8 cell of the colour cube the colour
// lies in: a colour is a candidate for a cell when its least distance to the
// cell is no more than the least of the colours' farthest distances to it.
// A cell's candidates are picked the first time it is needed, and every
// colour searched is remembered. Distances are worked out 8 colours at a time
// in 16-bit lanes (sums of squares stay below 3 * 63 * 63 = 11,907); hosts
// other than x86 and the browser go one colour at a time.
class Nearest {
public:
    // With `spare_zero`, colour 0 is never the answer (it stands in for
    // colour 1, which then ties with it and wins as the lower index).
    explicit Nearest(const Palette& p, bool spare_zero = false) {
        for (int c = 0; c < 256; ++c) {
            Block& block = all_[size_t(c / kLanes)];
            const int lane = c % kLanes, from = spare_zero && c == 0 ? 1 : c;
            block.r[lane] = p[3 * from] & 63, block.g[lane] = p[3 * from + 1] & 63, block.b[lane] = p[3 * from + 2] & 63;
            block.index[lane] = int16_t(from);
        }
    }

    uint8_t find(int r, int g, int b) {
        if (memo_.empty()) {
            memo_.assign(1 << 18, kUnknown);
            cells_.assign(512, Cell{});
        }
        uint16_t& m = memo_[size_t(r << 12 | g << 6 | b)];
        if (m == kUnknown) {
            Cell& cell = cells_[size_t((r >> 3) << 6 | (g >> 3) << 3 | (b >> 3))];
            if (cell.count == 0) cell = pick(all_.data(), 256, r & ~7, g & ~7, b & ~7, 7);
            m = search(pool_.data() + cell.first, cell.count, r, g, b);
        }
        return uint8_t(m);
    }

    uint8_t search_all(int r, int g, int b) const { return search(all_.data(), 256, r, g, b); }

private:
    static constexpr uint16_t kUnknown = 0xFFFF;
    static constexpr int kLanes = 8;

    // Eight colours: their components and indexes in 16-bit lanes.
    struct Block {
        alignas(16) int16_t r[kLanes], g[kLanes], b[kLanes], index[kLanes];
    };
    struct Cell {
        uint32_t first = 0;  // block in pool_
        uint16_t count = 0;  // colours, a multiple of 8; 0 until picked
    };

    // The candidates among `count` colours for the cell from (r0, g0, b0) to
    // (r0 + span, g0 + span, b0 + span), in index order, as blocks at the end
    // of the pool, the last block filled up with repeats of the first.
    Cell pick(const Block* from, int count, int r0, int g0, int b0, int span) {
        alignas(16) int16_t near[256];
        const int least_far = distances(from, count, r0, g0, b0, span, near);
        std::array<uint8_t, 256 + kLanes> found;
        int n = 0;
        for (int k = 0; k < count; ++k) {
            found[size_t(n)] = uint8_t(k);
            n += near[k] <= least_far;
        }
        for (int k = n; k % kLanes; ++k) found[size_t(k)] = found[0];
        n = (n + kLanes - 1) / kLanes * kLanes;
        std::array<Block, 256 / kLanes> picked;
        for (int k = 0; k < n; ++k) {
            const Block& src = from[found[size_t(k)] / kLanes];
            const int s = found[size_t(k)] % kLanes;
            Block& dst = picked[size_t(k / kLanes)];
            const int d = k % kLanes;
            dst.r[d] = src.r[s], dst.g[d] = src.g[s], dst.b[d] = src.b[s], dst.index[d] = src.index[s];
        }
        Cell cell{uint32_t(pool_.size()), uint16_t(n)};
        pool_.insert(pool_.end(), picked.begin(), picked.begin() + n / kLanes);
        return cell;
    }

    // Each colour's least squared distance to the cell into `near`;
    // returned, the least of the colours' farthest squared distances to it.
    static int distances(const Block* from, int count, int r0, int g0, int b0, int span, int16_t* near) {
#if TWL_NEAREST_SIMD
        const __m128i zero = _mm_setzero_si128(), width = _mm_set1_epi16(int16_t(span));
        const __m128i lo[3] = {_mm_set1_epi16(int16_t(r0)), _mm_set1_epi16(int16_t(g0)), _mm_set1_epi16(int16_t(b0))};
        __m128i least = _mm_set1_epi16(0x7FFF);
        for (int k = 0; k < count; k += kLanes) {
            const Block& block = from[k / kLanes];
            const int16_t* rows[3] = {block.r, block.g, block.b};
            __m128i near_sum = zero, far_sum = zero;
            for (int axis = 0; axis < 3; ++axis) {
                const __m128i below = _mm_sub_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(rows[axis])), lo[axis]);
                const __m128i above = _mm_sub_epi16(width, below);  // the cell's top less the component
                const __m128i n = _mm_max_epi16(_mm_max_epi16(_mm_sub_epi16(zero, below), _mm_sub_epi16(zero, above)), zero);
                const __m128i f = _mm_max_epi16(below, above);
                near_sum = _mm_add_epi16(near_sum, _mm_mullo_epi16(n, n));
                far_sum = _mm_add_epi16(far_sum, _mm_mullo_epi16(f, f));
            }
            _mm_store_si128(reinterpret_cast<__m128i*>(near + k), near_sum);
            least = _mm_min_epi16(least, far_sum);
        }
        least = _mm_min_epi16(least, _mm_shuffle_epi32(least, 0x4E));
        least = _mm_min_epi16(least, _mm_shuffle_epi32(least, 0xB1));
        least = _mm_min_epi16(least, _mm_shufflelo_epi16(least, 0xB1));
        return int16_t(_mm_cvtsi128_si32(least));
#else
        auto near2 = [span](int c, int lo) {
            const int d = c < lo ? lo - c : c > lo + span ? c - lo - span : 0;
            return d * d;
        };
        auto far2 = [span](int c, int lo) {
            const int d = std::max(c - lo, lo + span - c);
            return d * d;
        };
        int least = 1 << 30;
        for (int k = 0; k < count; ++k) {
            const Block& block = from[k / kLanes];
            const int l = k % kLanes;
            least = std::min(least, far2(block.r[l], r0) + far2(block.g[l], g0) + far2(block.b[l], b0));
            near[k] = int16_t(near2(block.r[l], r0) + near2(block.g[l], g0) + near2(block.b[l], b0));
        }
        return least;
#endif
    }

    // The nearest of `count` colours; on a tie the lowest index.
    static uint8_t search(const Block* blocks, int count, int r, int g, int b) {
#if TWL_NEAREST_SIMD
        const __m128i vr = _mm_set1_epi16(int16_t(r)), vg = _mm_set1_epi16(int16_t(g)), vb = _mm_set1_epi16(int16_t(b));
        __m128i best = _mm_set1_epi16(0x7FFF), best_index = _mm_setzero_si128();
        for (int k = 0; k < count; k += kLanes) {
            const Block& block = blocks[k / kLanes];
            auto load = [](const int16_t* row) { return _mm_load_si128(reinterpret_cast<const __m128i*>(row)); };
            const __m128i dr = _mm_sub_epi16(load(block.r), vr), dg = _mm_sub_epi16(load(block.g), vg);
            const __m128i db = _mm_sub_epi16(load(block.b), vb);
            const __m128i d = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(dr, dr), _mm_mullo_epi16(dg, dg)), _mm_mullo_epi16(db, db));
            // Strictly nearer only: a lane keeps the earlier, lower index on a tie.
            const __m128i nearer = _mm_cmplt_epi16(d, best);
            best = _mm_min_epi16(best, d);
            best_index = _mm_or_si128(_mm_and_si128(nearer, load(block.index)), _mm_andnot_si128(nearer, best_index));
        }
        // Distance and index as one 32-bit key, distance high: the least key
        // is the nearest colour with the lowest index.
        auto min32 = [](__m128i a, __m128i b) {
            const __m128i a_more = _mm_cmpgt_epi32(a, b);
            return _mm_or_si128(_mm_and_si128(a_more, b), _mm_andnot_si128(a_more, a));
        };
        __m128i key = min32(_mm_unpacklo_epi16(best_index, best), _mm_unpackhi_epi16(best_index, best));
        key = min32(key, _mm_shuffle_epi32(key, 0x4E));
        key = min32(key, _mm_shuffle_epi32(key, 0xB1));
        return uint8_t(_mm_cvtsi128_si32(key));
#else
        int found = 256, least = 1 << 30;
        for (int k = 0; k < count; ++k) {
            const Block& block = blocks[k / kLanes];
            const int l = k % kLanes;
            const int dr = block.r[l] - r, dg = block.g[l] - g, db = block.b[l] - b;
            const int d = dr * dr + dg * dg + db * db;
            if (d < least || (d == least && block.index[l] < found)) least = d, found = block.index[l];
        }
        return uint8_t(found);
#endif
    }

    std::array<Block, 256 / kLanes> all_;
    std::vector<Cell> cells_;     // 8 x 8 x 8 cells of the colour cube
    std::vector<Block> pool_;
    std::vector<uint16_t> memo_;  // by 18-bit colour: the nearest index, or kUnknown
};

}  // namespace twl::kit
