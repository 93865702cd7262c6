// The layer-to-layer box put: TWLget then TWLput in one pass, with both
// layers addressed through the one window at once.
#include <tarnwell/sprite.h>

#include <algorithm>
#include <cstring>

#include "core/resolver.h"
#include "core/sprite_walk.h"
#include "pc/machine.h"
#include "sprite/put_kernel.h"

namespace twl {

namespace {

// One side of the copy. The screen is addressed directly; an off-screen layer
// is seen through two physical pages of the window (0-1 for the source, 2-3
// for the destination), holding the two logical pages that contain the row
// at hand. A row of at most 320 bytes always fits in them, and the pages are
// mapped again only when a row needs others.
class Side {
public:
    Side(int16_t layer, uint8_t phys) : layer_(layer), phys_(phys) {
        if (layer == 0) base_ = machine().memory().span(pc::kVgaSeg, 0, 0x10000);
    }

    // Address of the layer byte at `offset`, with the row of at most 320
    // bytes from there addressable.
    uint8_t* row(unsigned offset) {
        if (layer_ == 0) return base_ + offset;
        const unsigned page = std::min(offset / pc::kPageSize, 2u);
        if (int(page) != mapped_) map(page);
        return base_ + (offset - page * pc::kPageSize);
    }

private:
    void map(unsigned page) {
        pc::Machine& m = machine();
        const State& s = state();
        const uint16_t first = uint16_t(4 * (layer_ - 1) + page);
        m.ems().map_page(phys_, first, s.page_handle);
        m.ems().map_page(uint8_t(phys_ + 1), uint16_t(first + 1), s.page_handle);
        base_ = m.memory().span(s.window_seg, uint16_t(phys_ * pc::kPageSize), 2 * pc::kPageSize);
        mapped_ = int(page);
    }

    int16_t layer_;
    uint8_t phys_;
    int mapped_ = -1;
    uint8_t* base_ = nullptr;  // the window's first byte for this side, or the screen
};

}  // namespace

}  // namespace twl

using namespace twl;

void TWLcopybox(int16_t src, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t dst, int16_t x, int16_t y) {
    State& s = state();
    const int width = x2 - x1 + 1, height = y2 - y1 + 1;
    if (src != dst && layer_exists(src) && layer_exists(dst) && describable_box(width, height)) {
        const int rows = height & 0xFF;  // as TWLput takes them
        const Visible v = visible_part(x, y, width, rows);
        if (!v.empty()) {
            Side from(src, 0), to(dst, 2);
            const RowKernel put = put_kernel();
            const bool opaque = s.put_mode != 0;
            // Columns k0..k1-1 of the visible ones lie inside the source layer;
            // the others count as colour 0, as TWLget stores them.
            const int k0 = std::clamp(-x1, v.c0, v.c1), k1 = std::clamp(kLayerWidth - x1, k0, v.c1);
            const unsigned n = unsigned(v.c1 - v.c0);
            for (int r = v.r0; r < v.r1; ++r) {
                const int row = y1 + r;
                const bool inside = row >= 0 && row < kLayerHeight && k0 < k1;
                const uint8_t* from_row = inside ? from.row(unsigned(kLayerWidth * row + x1 + k0)) : nullptr;
                uint8_t* to_row = to.row(unsigned(kLayerWidth * (y + r) + x + v.c0));
                if (opaque) {
                    std::memset(to_row, 0, size_t(inside ? k0 - v.c0 : int(n)));
                    if (inside) std::memset(to_row + (k1 - v.c0), 0, size_t(v.c1 - k1));
                }
                if (inside) put(to_row + (k0 - v.c0), from_row, size_t(k1 - k0));
            }
        }
    }
    if (src == dst || (layer_exists(src) && layer_exists(dst))) s.window_page = 0xFFFF;
}
