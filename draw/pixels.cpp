// The clip box, single pixels, lines and boxes.
#include <tarnwell/draw.h>

#include <cstdlib>

#include "core/window.h"
#include "draw/clip.h"

using namespace twl;

void TWLsetclipbox(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    State& s = state();
    s.clip_left = std::min(x1, x2);
    s.clip_right = std::max(x1, x2);
    s.clip_top = std::min(y1, y2);
    s.clip_bottom = std::max(y1, y2);
}

void TWLpset(int16_t layer, int16_t x, int16_t y, int16_t colour) {
    if (!clip_rect().contains(x, y)) return;
    if (uint8_t* p = resolve_layer(layer)) p[y * kLayerWidth + x] = uint8_t(colour);
}

int16_t TWLpoint(int16_t layer, int16_t x, int16_t y) {
    const uint8_t* p = resolve_layer(layer);
    if (!p || !kWholeLayer.contains(x, y)) return 0;
    return p[y * kLayerWidth + x];
}

void TWLline(int16_t layer, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    uint8_t* p = resolve_layer(layer);
    if (!p) return;
    const ClipRect c = clip_rect();
    if (c.empty()) return;

    // Bresenham stepping. Distances are taken in 32 bits so that lines whose
    // doubled distance passes 16 bits step exactly like shorter ones.
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    int count, d, straight, diagonal, straight_x, straight_y;
    if (dx >= dy) {  // shallow: x is the major axis
        count = dx + 1, d = 2 * dy - dx, straight = 2 * dy, diagonal = 2 * (dy - dx);
        straight_x = 1, straight_y = 0;
    } else {  // steep: d starts one lower, so a tie moves straight
        count = dy + 1, d = 2 * dx - dy - 1, straight = 2 * dx, diagonal = 2 * (dx - dy);
        straight_x = 0, straight_y = 1;
    }
    int diagonal_x = 1, diagonal_y = 1;
    if (x1 > x2) straight_x = -straight_x, diagonal_x = -1;
    if (y1 > y2) straight_y = -straight_y, diagonal_y = -1;

    // The line drawer's working values in the state record.
    int16_t* work = state().line_work;
    const int setup[9] = {dx, dy, d, straight, diagonal, straight_x, straight_y, diagonal_x, diagonal_y};
    for (int i = 0; i < 9; ++i) work[i] = int16_t(setup[i]);

    const uint8_t col = uint8_t(colour);
    int x = x1, y = y1;
    for (; count > 0; --count) {
        if (c.contains(x, y)) p[y * kLayerWidth + x] = col;
        const int keep = d >> 31;  // all ones when d < 0: a straight move
        d += diagonal + (keep & (straight - diagonal));
        x += diagonal_x + (keep & (straight_x - diagonal_x));
        y += diagonal_y + (keep & (straight_y - diagonal_y));
    }
}

void TWLbox(int16_t layer, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    uint8_t* p = resolve_layer(layer);
    if (!p) return;
    const uint8_t col = uint8_t(colour);
    // A top or bottom row: x1..x2, or with the corners reversed the one pixel
    // at x1 when x1 - x2 is even.
    const int w = x2 - x1 + 1;
    auto edge_row = [&](int y) {
        if (y < 0 || y >= kLayerHeight) return;
        uint8_t* row = p + y * kLayerWidth;
        if (w >= 1)
            fill_run(row, x1, x2, kWholeLayer, col);
        else if ((w & 1) && x1 >= 0 && x1 < kLayerWidth)
            row[x1] = col;
    };
    edge_row(y1);
    const bool left_in = x1 >= 0 && x1 < kLayerWidth, right_in = x2 >= 0 && x2 < kLayerWidth;
    const int side_end = std::min(y2 - 1, kLayerHeight - 1);
    for (int y = std::max(y1 + 1, 0); y <= side_end; ++y) {
        uint8_t* row = p + y * kLayerWidth;
        if (left_in) row[x1] = col;
        if (right_in) row[x2] = col;
    }
    if (y2 > y1) edge_row(y2);
}

void TWLboxf(int16_t layer, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    uint8_t* p = resolve_layer(layer);
    if (!p) return;
    const int left = std::max<int>(x1, 0), right = std::min<int>(x2, kLayerWidth - 1);
    if (left > right) return;
    const int bottom = std::min<int>(y2, kLayerHeight - 1);
    for (int y = std::max<int>(y1, 0); y <= bottom; ++y)
        std::memset(p + y * kLayerWidth + left, uint8_t(colour), size_t(right - left + 1));
}
