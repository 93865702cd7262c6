// The layer resolver and the window mapping step.
#include "core/resolver.h"

#include <tarnwell/core.h>

namespace twl {

void map_window(uint16_t first) {
    State& s = state();
    pc::Ems& ems = machine().ems();
    s.window_page = first;
    for (uint8_t k = 0; k < 4; ++k) ems.map_page(k, uint16_t(first + k), s.page_handle);
}

bool layer_exists(int16_t layer) {
    if (layer == 0) return true;
    const State& s = state();
    // N = first sound page / 4 as a signed count, and the layer's block must
    // lie inside the allocation.
    int32_t count = int16_t(s.first_sound_page) / 4;
    return layer >= 1 && layer <= count && 4 * int32_t(layer) <= s.page_count;
}

uint8_t* resolve_layer(int16_t layer) {
    if (!layer_exists(layer)) return nullptr;
    pc::Memory& mem = machine().memory();
    if (layer == 0) return mem.at(pc::kVgaSeg, 0);
    State& s = state();
    uint16_t first = uint16_t(4 * (layer - 1));
    if (first != s.window_page) map_window(first);
    return mem.span(s.window_seg, 0, 0x10000);
}

}  // namespace twl

uint16_t TWLframeseg(void) { return twl::state().window_seg; }
