/*
 * Moves a box with stick 0 over the captioned title. Layer 2 keeps the background without the box,
 * layer 3 takes each new frame, and layer 0 shows it.
 */
#include "demo/scene_joystick.h"

#include <tarnwell/tarnwell.hpp>

#include "demo/caption.h"
#include "demo/facilities.h"
#include "demo/scene_limits.h"

namespace twl_demo {

namespace {
constexpr int16_t kFill = 220, kFiring = 130;
}

void scene_joystick() {
    if (!TWLjoydetected(0)) return;
    TWLcopylayer(1, 2);
    caption(2, "TWL joystick demo", 80, 2, 220);
    TWLcopylayer(2, 0);
    TWLcopylayer(2, 3);

    int16_t x = 100, y = 50, fill = kFill;
    for (;;) {
        TWLpolljoy(0);
        if (TWLjoymove(0, 2)) x = int16_t(x - 2);
        if (TWLjoymove(0, 3)) x = int16_t(x + 2);
        if (TWLjoymove(0, 0)) y = int16_t(y - 2);
        if (TWLjoymove(0, 1)) y = int16_t(y + 2);
        if (TWLjoyfire(0, 0) || TWLjoyfire(0, 1)) fill = kFiring;
        keep_on_screen(x, y);
        // Copying the background again wipes the box from its old place.
        TWLcopylayer(2, 3);
        TWLboxf(3, x, y, int16_t(x + 15), int16_t(y + 15), fill);
        TWLbox(3, x, y, int16_t(x + 15), int16_t(y + 15), 230);
        TWLwait(1);
        TWLcopylayer(3, 0);
        // Reset in each frame, so the firing colour lasts only while a button is held.
        fill = kFill;
        if (!inkey().empty()) break;
    }
}

}  // namespace twl_demo
