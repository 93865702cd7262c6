// Sprite buffers: their size, capturing a box of a layer, and the put mode.
#include <tarnwell/sprite.h>

#include <algorithm>
#include <cstring>

#include "core/clip.h"
#include "core/resolver.h"

namespace twl {

namespace {

void store_word(uint8_t* at, unsigned value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

}  // namespace

}  // namespace twl

using namespace twl;

uint16_t TWLsize(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return uint16_t(uint32_t(x2 - x1 + 1) * uint32_t(y2 - y1 + 1) + 4);
}

void TWLget(int16_t layer, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer) {
    const uint8_t* pixels = resolve_layer(layer);
    if (!pixels) return;
    const int width = x2 - x1 + 1, height = y2 - y1 + 1;
    // The two words cannot describe this box: store the empty sprite.
    if (width < 1 || height < 1 || width > 8191 || width * height > 65535 - 4) {
        std::memset(buffer, 0, 4);
        return;
    }
    store_word(buffer, unsigned(width) * 8);
    store_word(buffer + 2, unsigned(height));
    // Columns c0..c1-1 of the box lie inside the layer; the rest read as 0.
    const int c0 = std::clamp(-x1, 0, width), c1 = std::clamp(kLayerWidth - x1, c0, width);
    uint8_t* out = buffer + 4;
    for (int r = 0; r < height; ++r, out += width) {
        const int row = y1 + r;
        if (row < 0 || row >= kLayerHeight || c0 == c1) {
            std::memset(out, 0, size_t(width));
            continue;
        }
        std::memset(out, 0, size_t(c0));
        std::memcpy(out + c0, pixels + kLayerWidth * row + x1 + c0, size_t(c1 - c0));
        std::memset(out + c1, 0, size_t(width - c1));
    }
}

void TWLsettransput(void) { state().put_mode = 0; }

void TWLsetopaqueput(void) { state().put_mode = 1; }
