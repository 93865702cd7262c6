// The machine view: one picture of everything the program keeps in the
// machine, drawn from a read-only view of it (pc/machine_view.h) and the
// fields the program published (host/view_objects.h).
//
//   pc::MachineView view(machine);
//   host::ViewState state{.pointer_x = 700, .pointer_y = 100};
//   host::Picture pic = host::render_view(view, state);  // 1280 x 800
//
// Layers as half-size thumbnails with the clip box dashed on them (one
// opened at twice its size instead), the palette as 16 x 16 swatches, the
// blender map as 256 x 256 colours (foreground down, background across),
// the sound card and every voice as bars, each slot's waveform, expanded
// memory, the DOS arena and the state record's fields, with a read-out of
// whatever is under the pointer.
#pragma once
#include <cstdint>
#include <string>

#include "host/frame_image.h"
#include "host/view_objects.h"
#include "pc/machine_view.h"

namespace host {

inline constexpr int kViewWidth = 1280, kViewHeight = 800;

struct ViewState {
    int pointer_x = -1, pointer_y = -1;  // in view pixels; outside: no pointer
    int open_layer = -1;                 // layer shown at twice its size; -1 none
    bool paused = false;
};

struct ViewRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// Where the k-th layer's thumbnail goes (k counts the screen as 0); none
// (w = 0) past the last one that fits.
ViewRect thumbnail_rect(int k);
ViewRect open_layer_rect();
ViewRect palette_rect();   // 16 x 16 swatches of 16 pixels
ViewRect blender_rect();   // one pixel per entry

// What is under a point of the view.
struct Hover {
    enum class Kind { nothing, layer, palette, blender } kind = Kind::nothing;
    int layer = 0, x = 0, y = 0;  // layer: its number and pixel; blender: background x, foreground y
    int list_index = 0;           // layer: its place among the thumbnails
};
Hover hover_at(const ViewObjects& objects, const ViewState& state, int x, int y);
// The read-out line for it: "layer 2 at 100,50: colour 37 (63,0,12)",
// "colour 37 (63,0,12)", "map 12 over 200: colour 45 (...)"; "" for nothing.
std::string readout(const pc::MachineView& view, const ViewObjects& objects, const Hover& hover);

Picture render_view(const pc::MachineView& view, const ViewState& state);

}  // namespace host
