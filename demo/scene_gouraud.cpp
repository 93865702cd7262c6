/*
 * Draws a shaded triangle on layer 2, copies it to layer 0 and moves its corners, frame after
 * frame, until a key arrives. bounce_triangle works on its own copy of the vertices. Afterwards
 * the title comes back from layer 1 with its palette.
 */
#include "demo/scene_gouraud.h"

#include <tarnwell/tarnwell.hpp>

#include "demo/facilities.h"
#include "demo/title.h"

namespace twl_demo {

namespace {

// The value may pass the limit by one step before the step turns: 1 with step -2 becomes -1, then
// 1 again.
void move(int16_t& at, int16_t& step, int16_t last) {
    at = int16_t(at + step);
    if (at > last || at < 0) step = int16_t(-step);
}

}  // namespace

void move_vertices(std::array<Vertex, 3>& v) {
    for (Vertex& p : v) move(p.y, p.y_step, 199);
    for (Vertex& p : v) move(p.x, p.x_step, 319);
}

void bounce_triangle(std::array<Vertex, 3> v) {
    for (;;) {
        TWLclearlayer(2);
        TWLgtri(2, v[0].x, v[0].y, 1, v[1].x, v[1].y, 31, v[2].x, v[2].y, 63);
        TWLcopylayer(2, 0);
        move_vertices(v);
        TWLwait(2);
        if (!inkey().empty()) return;
    }
}

void scene_gouraud() {
    TWLclearlayer(0);
    randomize();
    std::array<Vertex, 3> v{};
    for (Vertex& p : v) p.x = random_below(319);
    for (Vertex& p : v) p.y = random_below(199);
    v[0].x_step = -2, v[1].x_step = -1, v[2].x_step = -2;
    v[0].y_step = -1, v[1].y_step = -2, v[2].y_step = -1;
    for (int16_t i = 1; i <= 63; ++i) TWLsetcol(i, 0, 0, i);
    bounce_triangle(v);

    TWLclearpal();
    TWLclearlayer(0);
    TWLcopylayer(1, 0);
    TWLfadein(title_palette());
}

}  // namespace twl_demo
