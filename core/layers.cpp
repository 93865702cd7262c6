// Layers: whole-layer copies and clears, the text mode and the retrace wait.
#include <tarnwell/core.h>

#include <cstring>

#include "core/pixels.h"
#include "core/state.h"
#include "core/resolver.h"
#include "pc/machine.h"

namespace twl {

namespace {

using Mover = void (*)(uint8_t* dst, const uint8_t* src, size_t n);

void move_plain(uint8_t* dst, const uint8_t* src, size_t n) { std::memcpy(dst, src, n); }

// The layer copies' cases: screen involved (64,000 bytes through the
// resolver), or two off-screen blocks copied in halves through the one window,
// source halves in physical pages 0-1 and destination halves in 2-3.
void copy_layers(int16_t src, int16_t dst, Mover move) {
    if (src == dst || !layer_exists(src) || !layer_exists(dst)) return;
    if (src == 0 || dst == 0) {
        const uint8_t* from = resolve_layer(src);
        uint8_t* to = resolve_layer(dst);
        move(to, from, 64000);
        return;
    }
    State& s = state();
    pc::Machine& m = machine();
    uint16_t sp = uint16_t(4 * (src - 1)), dp = uint16_t(4 * (dst - 1));
    for (uint16_t half = 0; half < 4; half = uint16_t(half + 2)) {
        m.ems().map_page(0, uint16_t(sp + half), s.page_handle);
        m.ems().map_page(1, uint16_t(sp + half + 1), s.page_handle);
        m.ems().map_page(2, uint16_t(dp + half), s.page_handle);
        m.ems().map_page(3, uint16_t(dp + half + 1), s.page_handle);
        const uint8_t* from = m.memory().span(s.window_seg, 0, 0x8000);
        uint8_t* to = m.memory().span(s.window_seg, 0x8000, 0x8000);
        move(to, from, 0x8000);
    }
    map_window(s.window_page);
}

}  // namespace

}  // namespace twl

using namespace twl;

void TWLcopylayer(int16_t src, int16_t dst) { copy_layers(src, dst, move_plain); }

void TWLcopytranslayer(int16_t src, int16_t dst) { copy_layers(src, dst, copy_transparent); }

void TWLclearlayer(int16_t layer) {
    if (uint8_t* p = resolve_layer(layer)) std::memset(p, 0, 0x10000);
}

void TWLinittext(void) { machine().bios().set_mode(0x03); }

void TWLwait(uint16_t count) {
    pc::Machine& m = machine();
    do {
        while (m.in(0x3DA) & 8) {}
        while (!(m.in(0x3DA) & 8)) {}
    } while (--count != 0);
}
