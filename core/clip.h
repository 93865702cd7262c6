// A layer's dimensions and the one rule that keeps drawing inside it: a box
// cut to the layer's 320x200 pixels. The clip box as the routines use it is
// the stored box cut that way, so a box set partly or wholly outside the
// layer never lets a routine write outside its 64,000 pixel bytes.
#pragma once
#include <algorithm>

#include "core/state.h"

namespace twl {

inline constexpr int kLayerWidth = 320;
inline constexpr int kLayerHeight = 200;
inline constexpr int kLayerPixels = kLayerWidth * kLayerHeight;

struct ClipRect {
    int left, right, top, bottom;  // inclusive; empty when left > right or top > bottom

    bool empty() const { return left > right || top > bottom; }
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The whole layer, for the routines that ignore the clip box but must still
// stay inside the layer.
inline constexpr ClipRect kWholeLayer{0, kLayerWidth - 1, 0, kLayerHeight - 1};

// The part of `box` that lies on the layer; empty when none does, or when
// the box's corners are out of order.
inline ClipRect cut_to_layer(const ClipRect& box) {
    return {std::max(box.left, kWholeLayer.left), std::min(box.right, kWholeLayer.right),
            std::max(box.top, kWholeLayer.top), std::min(box.bottom, kWholeLayer.bottom)};
}

// The clip box as it is now, cut to the layer.
inline ClipRect clip_rect() {
    const State& s = state();
    return cut_to_layer({s.clip_left, s.clip_right, s.clip_top, s.clip_bottom});
}

}  // namespace twl
