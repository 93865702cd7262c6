// The layer resolver: expanded-memory blocks brought into the window, and the
// address of a layer's byte 0.
#pragma once
#include <cstdint>

#include "core/state.h"

namespace twl {

// Maps logical pages first..first+3 into physical pages 0..3 and records
// `first` as the window page.
void map_window(uint16_t first);

// True for layer 0, and for 1..N while the library holds its expanded memory.
bool layer_exists(int16_t layer);

// Address of the layer's byte 0, with its block mapped into the window when
// it is an off-screen layer; nullptr for a layer that does not exist. The
// 65,536 bytes from there are the layer's storage until another off-screen
// layer is resolved.
uint8_t* resolve_layer(int16_t layer);

}  // namespace twl
