// The layer resolver and the window mapping step.
#include "core/resolver.h"

#include <tarnwell/core.h>

#include "pc/machine.h"

namespace twl {

// Out of line: resolving a layer already in the window is the common case.
[[gnu::noinline]] void map_window(uint16_t first) {
    State& s = state();
    pc::Ems& ems = machine().ems();
    s.window_page = first;
    for (uint8_t k = 0; k < 4; ++k) ems.map_page(k, uint16_t(first + k), s.page_handle);
}

namespace {

bool layer_exists(const State& s, int16_t layer) {
    if (layer == 0) return true;
    // N = first sound page / 4 as a signed count, and the layer's block must
    // lie inside the allocation.
    int32_t count = int16_t(s.first_sound_page) / 4;
    return layer >= 1 && layer <= count && 4 * int32_t(layer) <= s.page_count;
}

}  // namespace

bool layer_exists(int16_t layer) { return layer_exists(state(), layer); }

uint8_t* resolve_layer(int16_t layer) {
    Program& p = program();
    pc::Memory& mem = p.machine().memory();
    if (layer == 0) return mem.at(pc::kVgaSeg, 0);
    State& s = p.state();
    if (!layer_exists(s, layer)) return nullptr;
    uint16_t first = uint16_t(4 * (layer - 1));
    if (first != s.window_page) map_window(first);
    return mem.span(s.window_seg, 0, 0x10000);
}

}  // namespace twl

uint16_t TWLframeseg(void) { return twl::state().window_seg; }
