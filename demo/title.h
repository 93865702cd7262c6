// The title picture and its colours.
#pragma once
#include <cstdint>

namespace twl_demo {

// The title palette: 768 bytes, the colours of "twl.bmp" once shown (all 0
// before, or when the file could not be read). Scenes fade back to it.
uint8_t* title_palette();

// Loads "twl.bmp" into layer 1 and the title palette, then shows it fading
// in from black.
void show_title();

}  // namespace twl_demo
