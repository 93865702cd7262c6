// "Gouraud Triangles": a Gouraud-shaded triangle over a blue ramp bouncing
// around the screen until a key.
#pragma once
#include <array>
#include <cstdint>

namespace twl_demo {

struct Vertex {
    int16_t x, y, x_step, y_step;
};

// One frame's move: every coordinate moves by its step, and a coordinate
// that has left the layer (x beyond 0..319, y beyond 0..199) turns its step
// round, so it comes back in the next frame.
void move_vertices(std::array<Vertex, 3>& v);

// The frames of the scene from vertices `v` on, one every second retrace,
// until a key arrives (the key is taken).
void bounce_triangle(std::array<Vertex, 3> v);

void scene_gouraud();

}  // namespace twl_demo
