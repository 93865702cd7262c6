// The blender map: 65,536 colours in conventional memory, entry (f, b) at
// f * 256 + b, and the drawing routines that go through it.
#include <tarnwell/palette.h>

#include <algorithm>

#include "core/critical_guard.h"
#include "core/resolver.h"
#include "core/sprite_walk.h"
#include "palette/blend.h"
#include "pc/machine.h"

namespace twl {

namespace {

// The map's 65,536 bytes, or nullptr while no map is allocated. The block
// lies in conventional memory, so its bytes are one host run.
uint8_t* blender_map(const State& s = state()) {
    if (s.bmap_flag != 1) return nullptr;
    return machine().memory().at(s.bmap_seg, 0);
}

// A map file routine, under the critical-error guard: opens the file, moves
// the map in two transfers of 32,768 bytes straight between the file and the
// map, and closes it. A transfer that moves fewer bytes than asked (a file
// shorter than the map, a full disk) counts as failed, result 3, like one
// the system reports as failed, and so does a close that reports written
// data lost; entries not read keep their values.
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
    if (!machine().disk().close_file(file.value) && result == 0) result = 3;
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
    const ClipRect box = cut_to_layer({x1, x2, y1, y2});
    if (box.empty()) return;
    uint8_t drawn[kLayerWidth];
    std::fill(drawn, drawn + kLayerWidth, uint8_t(colour));
    blend_kernel(false)(pixels + kLayerWidth * box.top + box.left, kLayerWidth, drawn, 0, size_t(box.right - box.left + 1),
                        size_t(box.bottom - box.top + 1), map);
}

void TWLbput(int16_t layer, int16_t x, int16_t y, const uint8_t* buffer) {
    const State& s = state();
    const uint8_t* map = blender_map(s);
    if (!map) return;
    uint8_t* pixels = resolve_layer(layer);
    if (!pixels) return;
    const SpriteRun run = visible_run(pixels, x, y, buffer);
    if (run.rows) blend_kernel(s.put_mode == 0)(run.dst, kLayerWidth, run.src, run.pitch, run.n, run.rows, map);
}
