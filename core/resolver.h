// The layer resolver: expanded-memory blocks brought into the window, and the
// address of a layer's byte 0.
#pragma once
#include <cstdint>

#include "core/state.h"
#include "pc/machine.h"

namespace twl {

// Maps logical pages first..first+3 into physical pages 0..3 and records
// `first` as the window page.
[[gnu::cold]] void map_window(uint16_t first);

// True for layer 0, and for 1..N while the library holds its expanded memory:
// N = first sound page / 4 as a signed count, and the layer's block must lie
// inside the allocation. For layer >= 1, layer <= N is 4 * layer <= the first
// sound page taken as signed.
inline bool layer_exists(const State& s, int16_t layer) {
    if (layer == 0) return true;
    const int32_t last_page = 4 * int32_t(layer);
    return layer >= 1 && last_page <= int16_t(s.first_sound_page) && last_page <= s.page_count;
}
bool layer_exists(int16_t layer);

// Address of the layer's byte 0, with its block mapped into the window when
// it is an off-screen layer; nullptr for a layer that does not exist. The
// 65,536 bytes from there are the layer's storage until another off-screen
// layer is resolved. Inline: every drawing routine starts here, and a layer
// already in the window is the common case.
inline uint8_t* resolve_layer(int16_t layer) {
    Program& p = program();
    pc::Memory& mem = p.machine().memory();
    if (layer == 0) return mem.at(pc::kVgaSeg, 0);
    State& s = p.state();
    if (!layer_exists(s, layer)) return nullptr;
    const uint16_t first = uint16_t(4 * (layer - 1));
    if (first != s.window_page) map_window(first);
    return mem.span(s.window_seg, 0, 0x10000);
}

}  // namespace twl
