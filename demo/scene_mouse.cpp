#include "demo/scene_mouse.h"

#include <string>

#include <tarnwell/tarnwell.hpp>

#include "demo/caption.h"
#include "demo/facilities.h"

namespace twl_demo {

namespace {

// "X:", a space, the number with a space or a minus sign before it, a space.
std::string read_out(const char* label, int16_t value) {
    std::string number = std::to_string(value);
    if (value >= 0) number = " " + number;
    return std::string(label) + " " + number + " ";
}

// A new screen over the title picture with its caption.
void screen(const char* title) {
    TWLcopylayer(1, 0);
    caption(0, title, 90, 2, 220);
}

}  // namespace

void scene_mouse() {
    screen("TWL mouse demo");
    TWLcopylayer(0, 2);
    TWLmouseshow();
    TWLsettextbackcol(220);
    TWLtextbackon();
    do {
        TWLprint(0, read_out("X:", TWLmousex()), 10, 10, 230);
        TWLprint(0, read_out("Y:", TWLmousey()), 10, 18, 230);
        TWLprint(0, read_out("Lb:", TWLmouselb()), 10, 26, 230);
        TWLprint(0, read_out("Rb:", TWLmouserb()), 10, 34, 230);
        TWLwait(1);
    } while (inkey().empty());
    TWLtextbackoff();
    TWLmousehide();

    screen("Set boundaries");
    TWLmouserange(50, 50, 269, 150);
    TWLbox(0, 50, 50, 269, 150, 230);
    TWLsetmousepos(100, 100);
    TWLmouseshow();
    wait_key();
    TWLmousehide();

    screen("Set Cursor");
    TWLmouserange(0, 0, 319, 200);
    // A missing or short file is no pointer image: the arrow stays.
    std::string image(64, '\0');
    int32_t got = read_file("hand.cur", reinterpret_cast<uint8_t*>(image.data()), 64);
    image.resize(got > 0 ? size_t(got) : 0);
    TWLsetmouseshape(0, 0, image);
    TWLmouseshow();
    wait_key();
    TWLmousehide();
    TWLresetmouse();
}

}  // namespace twl_demo
