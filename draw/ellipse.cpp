// Ellipse outlines by midpoint-style stepping, four symmetric points at a time.
#include <tarnwell/draw.h>

#include "core/clip.h"
#include "core/resolver.h"

namespace twl {

namespace {

// Walks one quadrant of an ellipse whose radius along the stepping axis is
// `along` and across it `across` (both >= 1), calling four(u, v) for every
// point, u counting up from 0 along the axis and v down from `across` to 1.
// Returns the last u, the radius reached on the axis. Working values are 64
// bits wide, so radii above 181 step as smaller ones do instead of wrapping.
template <class Four>
int64_t step_quadrant(int64_t along, int64_t across, Four&& four) {
    int64_t u = 0, v = across, s = 0, w = along * along;
    int64_t t = -(w >> 1);
    const int64_t q = w / across;
    do {
        if (t > 0) {
            four(u, v);
        } else {
            do {
                four(u, v);
                ++u;
                s += across;
                t += s;
            } while (t <= 0);
        }
        w -= q;
        t -= w;
        --v;
    } while (v != 0);
    return u;
}

}  // namespace

}  // namespace twl

using namespace twl;

void TWLellipse(int16_t layer, int16_t x, int16_t y, int16_t a, int16_t b, int16_t colour) {
    uint8_t* p = resolve_layer(layer);
    if (!p || a < 0 || b < 0) return;
    const ClipRect c = clip_rect();
    if (c.empty()) return;
    const uint8_t col = uint8_t(colour);
    auto plot = [&](int64_t px, int64_t py) {
        if (c.contains(int(px), int(py))) p[py * kLayerWidth + px] = col;
    };
    if (a == 0) {
        for (int k = -b; k <= b; ++k) plot(x, y + k);
    } else if (b == 0) {
        for (int k = -a; k <= a; ++k) plot(x + k, y);
    } else if (a >= b) {
        const int64_t u = step_quadrant(a, b, [&](int64_t u, int64_t v) {
            plot(x + u, y + v), plot(x - u, y + v), plot(x + u, y - v), plot(x - u, y - v);
        });
        plot(x + u, y), plot(x - u, y);
    } else {
        const int64_t u = step_quadrant(b, a, [&](int64_t u, int64_t v) {
            plot(x + v, y + u), plot(x - v, y + u), plot(x + v, y - u), plot(x - v, y - u);
        });
        plot(x, y + u), plot(x, y - u);
    }
}
