/*
 * Moves two copies of one sprite over the captioned title, using a table that ties each key to a
 * coordinate and a step. Layer 2 holds the background, layer 3 takes each frame, and layer 0 shows
 * it. TWLkey is asked only between TWLinstallkeyboard and TWLremovekeyboard.
 */
#include "demo/scene_keyboard.h"

#include <vector>

#include <tarnwell/tarnwell.hpp>

#include "demo/caption.h"
#include "demo/scene_limits.h"

namespace twl_demo {

namespace {

// `coordinate` points at a local of scene_keyboard, so an entry must not outlive that call.
struct Move {
    int16_t scan;
    int16_t* coordinate;
    int16_t step;
};

}  // namespace

void scene_keyboard() {
    TWLclearlayer(2);
    std::vector<int16_t> sprite(size_t(TWLsize(0, 0, 15, 15)) + 1);
    uint8_t* buffer = reinterpret_cast<uint8_t*>(sprite.data());
    TWLboxf(2, 0, 0, 319, 199, 200);
    TWLbox(2, 0, 0, 15, 15, 230);
    TWLbox(2, 1, 1, 14, 14, 220);
    // The sprite must be taken before the title overwrites layer 2.
    TWLget(2, 0, 0, 15, 15, buffer);
    TWLcopylayer(1, 2);
    caption(2, "TWL keyboard handling demo", 80, 2, 220);
    caption(2, "arrow keys moves sprite 1", 100, 0, 220);
    caption(2, "a,s,w,d move sprite 2", 110, 0, 220);
    TWLcopylayer(2, 0);
    TWLcopylayer(2, 3);

    int16_t x1 = 100, y1 = 50, x2 = 200, y2 = 50;
    const Move moves[] = {
        {0x4B, &x1, -2}, {0x4D, &x1, 2}, {0x48, &y1, -2}, {0x50, &y1, 2},  // arrows
        {0x1E, &x2, -2}, {0x20, &x2, 2}, {0x11, &y2, -2}, {0x1F, &y2, 2},  // A, D, W, S
    };
    TWLinstallkeyboard();
    for (;;) {
        // Each held key adds its own step, so two arrows can move a sprite diagonally and opposite
        // keys cancel out.
        for (const Move& m : moves)
            if (TWLkey(m.scan)) *m.coordinate = int16_t(*m.coordinate + m.step);
        keep_on_screen(x1, y1);
        keep_on_screen(x2, y2);
        TWLcopylayer(2, 3);
        TWLput(3, x1, y1, buffer);
        TWLput(3, x2, y2, buffer);
        TWLprint(3, "1", int16_t(x1 + 4), int16_t(y1 + 4), 223);
        TWLprint(3, "2", int16_t(x2 + 4), int16_t(y2 + 4), 223);
        TWLwait(1);
        TWLcopylayer(3, 0);
        if (TWLkey(0x01)) break;  // Esc
    }
    TWLremovekeyboard();
}

}  // namespace twl_demo
