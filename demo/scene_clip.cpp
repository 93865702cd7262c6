#include "demo/scene_clip.h"

#include <string_view>

#include <tarnwell/tarnwell.hpp>

#include "demo/caption.h"
#include "demo/facilities.h"

namespace twl_demo {

namespace {

constexpr std::string_view kCredits[10] = {
    "-----------------------------",
    " Tarnwell ",
    "",
    "Clipping Demo !",
    "",
    "Great for scrolling credits!",
    "",
    "To end the demo hit a key",
    "",
    "-----------------------------",
};

// The credits start below the clip box; once they have left through its
// top they start again a little higher.
constexpr int16_t kFirstOffset = 160, kGone = -80, kAgain = 150;

}  // namespace

void scene_clip() {
    TWLcopylayer(1, 2);
    caption(2, "Clipping Demo", 10, 0, 230);
    TWLcopylayer(2, 0);
    TWLwait(10);

    TWLsetclipbox(0, 40, 319, 159);
    int16_t offset = kFirstOffset;
    for (;;) {
        TWLcopylayer(2, 3);
        for (int i = 1; i <= 10; ++i) caption(3, kCredits[i - 1], int16_t(10 * i + offset), 0, 220);
        if (--offset == kGone) offset = kAgain;
        TWLwait(3);
        TWLcopylayer(3, 0);
        if (!inkey().empty()) break;
    }
    TWLsetclipbox(0, 0, 319, 199);
}

}  // namespace twl_demo
