// The clip box, single pixels, lines and boxes.
#include <tarnwell/draw.h>

#include <cstdlib>

#include "core/resolver.h"
#include "draw/fill.h"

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

namespace {

// Runs `count` points of a line from (x, y): the major axis steps at every
// point, the minor one only on a diagonal move (d >= 0 before the move).
template <bool Steep>
void run_line(uint8_t* p, const ClipRect c, int x, int y, int count, int d, int straight, int diagonal, int step_x,
              int step_y, uint8_t col) {
    for (; count > 0; --count) {
        if (c.contains(x, y)) p[y * kLayerWidth + x] = col;
        const bool diag = d >= 0;
        d += diag ? diagonal : straight;
        if constexpr (Steep)
            y += step_y, x += diag ? step_x : 0;
        else
            x += step_x, y += diag ? step_y : 0;
    }
}

// The same for a line whose every point lies in the clip box, stepping
// through the layer: `major` bytes at every point, `minor` more on a
// diagonal move.
void run_line_inside(uint8_t* at, int count, int d, int straight, int diagonal, ptrdiff_t major, ptrdiff_t minor,
                     uint8_t col) {
    for (; count > 0; --count) {
        *at = col;
        const bool diag = d >= 0;
        d += diag ? diagonal : straight;
        at += diag ? major + minor : major;
    }
}

}  // namespace

void TWLline(int16_t layer, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    uint8_t* p = resolve_layer(layer);
    if (!p) return;
    const ClipRect c = clip_rect();
    if (c.empty()) return;

    // Bresenham stepping. Distances are taken in 32 bits so that lines whose
    // doubled distance passes 16 bits step exactly like shorter ones.
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const bool steep = dy > dx;
    const int count = (steep ? dy : dx) + 1;
    // The steep rule starts d one lower, so there a tie moves straight.
    const int d = steep ? 2 * dx - dy - 1 : 2 * dy - dx;
    const int straight = steep ? 2 * dx : 2 * dy, diagonal = steep ? 2 * (dx - dy) : 2 * (dy - dx);
    const int step_x = x1 > x2 ? -1 : 1, step_y = y1 > y2 ? -1 : 1;

    // The line drawer's working values in the state record: the distances,
    // d, the two increments, and the x and y steps of both kinds of move.
    int16_t* work = state().line_work;
    work[0] = int16_t(dx), work[1] = int16_t(dy), work[2] = int16_t(d), work[3] = int16_t(straight);
    work[4] = int16_t(diagonal), work[5] = int16_t(steep ? 0 : step_x), work[6] = int16_t(steep ? step_y : 0);
    work[7] = int16_t(step_x), work[8] = int16_t(step_y);

    // Every point lies in the box of the two ends (the minor axis moves
    // towards the far end and reaches it at the last point): with both ends
    // in the clip box no point needs its own test.
    if (c.contains(x1, y1) && c.contains(x2, y2)) {
        const ptrdiff_t across = step_x, down = ptrdiff_t(step_y) * kLayerWidth;
        run_line_inside(p + y1 * kLayerWidth + x1, count, d, straight, diagonal, steep ? down : across,
                        steep ? across : down, uint8_t(colour));
    } else if (steep) {
        run_line<true>(p, c, x1, y1, count, d, straight, diagonal, step_x, step_y, uint8_t(colour));
    } else {
        run_line<false>(p, c, x1, y1, count, d, straight, diagonal, step_x, step_y, uint8_t(colour));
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
    const ClipRect box = cut_to_layer({x1, x2, y1, y2});
    if (box.empty()) return;
    for (int y = box.top; y <= box.bottom; ++y)
        fill_bytes(p + y * kLayerWidth + box.left, uint8_t(colour), size_t(box.right - box.left + 1));
}
