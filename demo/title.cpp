/*
 * Loads the title picture into layer 1, from which scenes copy it back, and keeps its palette in
 * the program state.
 */
#include "demo/title.h"

#include <algorithm>

#include <tarnwell/tarnwell.hpp>

#include "demo/program_state.h"

namespace twl_demo {

uint8_t* title_palette() { return program_state().title_palette.data(); }

void show_title() {
    uint8_t* palette = title_palette();
    std::fill(palette, palette + 768, 0);
    TWLloadimage(1, "twl.bmp", palette);  // a missing picture leaves black
    // Cleared before the copy, so the picture does not show ahead of the fade.
    TWLclearpal();
    TWLcopylayer(1, 0);
    TWLfadein(palette);
}

}  // namespace twl_demo
