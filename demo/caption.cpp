#include "demo/caption.h"

#include <tarnwell/tarnwell.hpp>

namespace twl_demo {

namespace {
constexpr int16_t kShadowColour = 150;

// twice / 2 rounded to the nearest integer, a half to the even neighbour.
int32_t half_to_even(int32_t twice) {
    int32_t q = twice >= 0 ? twice / 2 : -((1 - twice) / 2);  // floor
    if (twice - 2 * q == 1 && q % 2 != 0) ++q;
    return q;
}
}  // namespace

int16_t caption_x(int n, int cw, int inset) { return int16_t(half_to_even(320 - n * cw - 2 * inset)); }

void caption(int16_t layer, std::string_view text, int16_t y, int16_t style, int16_t colour) {
    const int n = int(text.size());
    const int cw = style == 2 ? 9 : 8;
    TWLprintstyle(layer, text, caption_x(n, cw, 5), y, kShadowColour, style);
    TWLprintstyle(layer, text, caption_x(n, cw, 6), int16_t(y + 1), colour, style);
}

}  // namespace twl_demo
