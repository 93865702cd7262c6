// Scrolling a layer as one run of 64,000 bytes.
#include <tarnwell/draw.h>

#include <cstring>

#include "core/clip.h"
#include "core/resolver.h"

void TWLscroll(int16_t layer, int16_t dx, int16_t dy) {
    uint8_t* p = twl::resolve_layer(layer);
    if (!p) return;
    // The distance in 32 bits: every move below 64,000 bytes goes the way its
    // sign says, and a longer one moves nothing onto the layer.
    const int32_t d = twl::kLayerWidth * int32_t(dy) + dx;
    constexpr int32_t kPixels = twl::kLayerPixels;
    if (d >= 0 && d < kPixels)
        std::memmove(p + d, p, size_t(kPixels - d));
    else if (d < 0 && -d < kPixels)
        std::memmove(p, p - d, size_t(kPixels + d));
}
