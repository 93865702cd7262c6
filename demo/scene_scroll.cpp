#include "demo/scene_scroll.h"

#include <string_view>
#include <vector>

#include <tarnwell/tarnwell.hpp>

#include "demo/caption.h"
#include "demo/facilities.h"
#include "demo/title.h"

namespace twl_demo {

namespace {

// Moves every colour `steps` units toward (r, g, b), then back to the title
// colours, which it reaches exactly.
void fade_and_back(int16_t r, int16_t g, int16_t b, int steps) {
    for (int i = 0; i < steps; ++i) TWLfadetostep(r, g, b);
    for (int i = 0; i < steps; ++i) TWLfadeinstep(title_palette());
}

}  // namespace

void scene_scroll() {
    TWLcopylayer(1, 0);
    TWLcopylayer(1, 2);
    TWLcopylayer(2, 3);
    TWLboxf(3, 50, 0, 269, 199, 0);  // layer 3 keeps only the side bands

    std::vector<int16_t> rows(TWLsize(0, 0, 319, 2) + 1);  // room for four rows
    uint8_t* buffer = reinterpret_cast<uint8_t*>(rows.data());
    std::string_view text = "Multi-Directional Scrolling";
    int countdown = 63;
    bool ending = false;
    do {
        // Layer 2 up one row, its two top rows put back at the bottom.
        TWLget(2, 0, 0, 319, 1, buffer);
        TWLscroll(2, 0, -1);
        TWLfput(2, 0, 198, buffer);
        // Layer 3 down three rows, its four bottom rows put back at the top.
        TWLget(3, 0, 196, 319, 199, buffer);
        TWLscroll(3, 0, 3);
        TWLfput(3, 0, 0, buffer);
        TWLcopytranslayer(3, 2);

        TWLcopylayer(2, 4);
        caption(4, text, 90, 2, 200);
        TWLwait(2);
        TWLcopylayer(4, 0);
        if (!inkey().empty()) ending = true;
        if (ending) {
            --countdown;
            TWLfadetostep(63, 63, 63);
            text = "Palette handling";
        }
    } while (countdown != 0);

    TWLclearlayer(4);
    TWLclearlayer(3);
    TWLcopylayer(1, 0);
    TWLfadein(title_palette());
    TWLwait(10);
    TWLfadeto(63, 0, 63);
    TWLfadein(title_palette());
    fade_and_back(0, 0, 0, 30);
    TWLwait(20);
    fade_and_back(63, 63, 63, 30);
    TWLwait(20);
}

}  // namespace twl_demo
