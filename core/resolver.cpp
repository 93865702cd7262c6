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

bool layer_exists(int16_t layer) { return layer_exists(state(), layer); }

}  // namespace twl

uint16_t TWLframeseg(void) { return twl::state().window_seg; }
