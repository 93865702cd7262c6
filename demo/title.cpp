#include "demo/title.h"

#include <array>

#include <tarnwell/tarnwell.hpp>

namespace twl_demo {

uint8_t* title_palette() {
    static std::array<uint8_t, 768> palette{};
    return palette.data();
}

void show_title() {
    uint8_t* palette = title_palette();
    std::fill(palette, palette + 768, 0);
    TWLloadimage(1, "twl.bmp", palette);  // a missing picture leaves black
    TWLclearpal();
    TWLcopylayer(1, 0);
    TWLfadein(palette);
}

}  // namespace twl_demo
