// Blender maps from a palette: each entry the nearest colour to a mix of two.
// Distances are worked out 8 colours at a time in 16-bit lanes (sums of
// squares stay below 3 * 63 * 63 = 11,907); other hosts than x86 and the
// browser go one colour at a time.
#include <tarnwell/kit/blend.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/state.h"

#if defined(__SSE2__) || defined(__wasm_simd128__)
#include <emmintrin.h>
#define TWL_BLEND_SIMD 1
#endif

namespace twl {

namespace {

// The nearest colour of a palette, searched among the few colours that can
// be nearest anywhere in the 8 x 8 x 8 cell of the colour cube the colour
// lies in: a colour is a candidate for a cell when its least distance to the
// cell is no more than the least of the colours' farthest distances to it.
// A cell's candidates are picked the first time it is needed, and every
// colour searched is remembered.
class Nearest {
public:
    explicit Nearest(const Palette& p) {
        for (int c = 0; c < 256; ++c) {
            Block& block = all_[size_t(c / kLanes)];
            const int lane = c % kLanes;
            block.r[lane] = p[3 * c] & 63, block.g[lane] = p[3 * c + 1] & 63, block.b[lane] = p[3 * c + 2] & 63;
            block.index[lane] = int16_t(c);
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
#if TWL_BLEND_SIMD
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
#if TWL_BLEND_SIMD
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

int clamp63(int v) { return std::clamp(v, 0, 63); }

struct Rgb {
    int r, g, b;
};

// Fills the map with the colour nearest to mix(f, b) for every pair of
// indexes; a symmetric mix is worked out once per pair.
template <bool kSymmetric, class Mix>
void build(const Palette& palette, BlendMap& out, Mix mix) {
    Nearest nearest(palette);
    for (int f = 0; f < 256; ++f) {
        for (int b = kSymmetric ? f : 0; b < 256; ++b) {
            const Rgb c = mix(f, b);
            const uint8_t e = nearest.find(c.r, c.g, c.b);
            out[size_t(f * 256 + b)] = e;
            if (kSymmetric) out[size_t(b * 256 + f)] = e;
        }
    }
}

// The palette's colours as whole components.
std::array<Rgb, 256> colours(const Palette& palette) {
    std::array<Rgb, 256> c;
    for (int i = 0; i < 256; ++i) c[i] = {palette[3 * i] & 63, palette[3 * i + 1] & 63, palette[3 * i + 2] & 63};
    return c;
}

}  // namespace

uint8_t nearest_colour(const Palette& palette, int red, int green, int blue) {
    return Nearest(palette).search_all(clamp63(red), clamp63(green), clamp63(blue));
}

void translucent_map(const Palette& palette, int opacity, BlendMap& out) {
    const int a = std::clamp(opacity, 0, 255);
    const auto p = colours(palette);
    auto mix = [a](int f, int b) { return (f * a + b * (255 - a) + 127) / 255; };
    build<false>(palette, out, [&](int f, int b) {
        return Rgb{mix(p[f].r, p[b].r), mix(p[f].g, p[b].g), mix(p[f].b, p[b].b)};
    });
}

void additive_map(const Palette& palette, BlendMap& out) {
    const auto p = colours(palette);
    build<true>(palette, out, [&](int f, int b) {
        return Rgb{std::min(p[f].r + p[b].r, 63), std::min(p[f].g + p[b].g, 63), std::min(p[f].b + p[b].b, 63)};
    });
}

void multiply_map(const Palette& palette, BlendMap& out) {
    const auto p = colours(palette);
    build<true>(palette, out, [&](int f, int b) {
        return Rgb{(p[f].r * p[b].r + 31) / 63, (p[f].g * p[b].g + 31) / 63, (p[f].b * p[b].b + 31) / 63};
    });
}

void light_map(const Palette& palette, int red, int green, int blue, BlendMap& out) {
    const Rgb t{clamp63(red), clamp63(green), clamp63(blue)};
    const auto p = colours(palette);
    build<false>(palette, out, [&](int f, int b) {
        auto mix = [f](int c, int target) { return (c * f + target * (255 - f) + 127) / 255; };
        return Rgb{mix(p[b].r, t.r), mix(p[b].g, t.g), mix(p[b].b, t.b)};
    });
}

void tint_map(const Palette& palette, BlendMap& out) {
    const auto p = colours(palette);
    std::array<int, 256> luma;
    for (int c = 0; c < 256; ++c) luma[c] = (p[c].r * 30 + p[c].g * 59 + p[c].b * 11 + 50) / 100;
    build<false>(palette, out, [&](int f, int b) {
        return Rgb{(p[f].r * luma[b] + 31) / 63, (p[f].g * luma[b] + 31) / 63, (p[f].b * luma[b] + 31) / 63};
    });
}

Status install_map(const BlendMap& map) {
    const State& s = state();
    if (!s.bmap_flag) return Status::no_room;
    std::memcpy(machine().memory().at(s.bmap_seg, 0), map.data(), map.size());
    return Status::ok;
}

}  // namespace twl
