// The blender map: 65,536 colours in conventional memory, entry (f, b) at
// f * 256 + b, and the drawing routines that go through it.
#include <tarnwell/palette.h>

#include <algorithm>

#include "core/state.h"
#include "core/window.h"
#include "files/guard.h"
#include "palette/blend.h"
#include "sprite/walk.h"

namespace twl {

namespace {

// The map's 65,536 bytes, or nullptr while no map is allocated.
uint8_t* blender_map() {
    const State& s = state();
    if (s.bmap_flag != 1) return nullptr;
    return machine().memory().span(s.bmap_seg, 0, 0x10000);
}

// A map file routine, under the critical-error guard: opens the file, moves
// the map in two transfers of 32,768 bytes straight between the file and the
// map, and closes it. A transfer that moves fewer bytes than asked (a file
// shorter than the map, a full disk) counts as failed, result 3, like one
// the system reports as failed; entries not read keep their values.
template <class Open, class Transfer>
int16_t map_file(Open open, Transfer transfer) {
    CriticalGuard guard;
    uint8_t* map = blender_map();
    if (!map) return 1;
    pc::DosResult file = open();
    if (!file) return 2;
    int16_t result = 0;
    constexpr uint16_t kHalf = 0x8000;
    for (uint32_t at = 0; at < 0x10000 && result == 0; at += kHalf) {
        pc::DosResult r = transfer(file.value, map + at, kHalf);
        if (!r || r.value != kHalf) result = 3;
    }
    machine().disk().close_file(file.value);
    return result;
}

}  // namespace

}  // namespace twl

using namespace twl;

void TWLsetbmap(int16_t foreground, int16_t background, int16_t colour) {
    if (uint8_t* map = blender_map()) map[uint8_t(foreground) << 8 | uint8_t(background)] = uint8_t(colour);
}

int16_t TWLgetbmap(int16_t foreground, int16_t background) {
    const uint8_t* map = blender_map();
    return map ? int16_t(map[uint8_t(foreground) << 8 | uint8_t(background)]) : int16_t(-1);
}

int16_t TWLloadbmap(const char* filename) {
    pc::Disk& disk = machine().disk();
    return map_file([&] { return disk.open_file(filename, 0); },
                    [&](uint16_t h, uint8_t* p, uint16_t n) { return disk.read_file(h, p, n); });
}

int16_t TWLsavebmap(const char* filename) {
    pc::Disk& disk = machine().disk();
    return map_file([&] { return disk.create_file(filename); },
                    [&](uint16_t h, uint8_t* p, uint16_t n) { return disk.write_file(h, p, n); });
}

void TWLbboxf(int16_t layer, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
    const uint8_t* map = blender_map();
    if (!map) return;
    uint8_t* pixels = resolve_layer(layer);
    if (!pixels) return;
    // Corners outside the layer are cut to it; corners out of order draw nothing.
    const int left = std::max<int>(x1, 0), right = std::min<int>(x2, 319);
    const int top = std::max<int>(y1, 0), bottom = std::min<int>(y2, 199);
    if (left > right) return;
    uint8_t drawn[320];
    std::fill(drawn, drawn + 320, uint8_t(colour));
    for (int y = top; y <= bottom; ++y) blend_row(pixels + 320 * y + left, drawn, size_t(right - left + 1), map, false);
}

void TWLbput(int16_t layer, int16_t x, int16_t y, const uint8_t* buffer) {
    const uint8_t* map = blender_map();
    if (!map) return;
    uint8_t* pixels = resolve_layer(layer);
    if (!pixels) return;
    const bool transparent = state().put_mode == 0;
    walk_sprite(pixels, x, y, buffer, [map, transparent](uint8_t* dst, const uint8_t* src, size_t n) {
        blend_row(dst, src, n, map, transparent);
    });
}
