// The clip box as the drawing routines use it: the stored box cut to the
// layer's 320x200 pixels, so a box set partly or wholly outside the layer
// never lets a routine write outside its 64,000 pixel bytes.
#pragma once
#include <algorithm>

#include "core/state.h"

namespace twl {

inline constexpr int kLayerWidth = 320;
inline constexpr int kLayerHeight = 200;

struct ClipRect {
    int left, right, top, bottom;  // inclusive; empty when left > right or top > bottom

    bool empty() const { return left > right || top > bottom; }
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

inline ClipRect clip_rect() {
    const State& s = state();
    return {std::max<int>(s.clip_left, 0), std::min<int>(s.clip_right, kLayerWidth - 1), std::max<int>(s.clip_top, 0),
            std::min<int>(s.clip_bottom, kLayerHeight - 1)};
}

// The whole layer, for the routines that ignore the clip box but must still
// stay inside the layer.
inline constexpr ClipRect kWholeLayer{0, kLayerWidth - 1, 0, kLayerHeight - 1};

}  // namespace twl
