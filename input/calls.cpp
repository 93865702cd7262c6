// Text-taking forms of the input routines.
#include <tarnwell/input.h>
#include <tarnwell/input_calls.hpp>

std::string TWLinkey() {
    char text[2];
    TWLinkey(text);
    return std::string(text);
}

void TWLsetmouseshape(int16_t hot_x, int16_t hot_y, std::string_view image) {
    if (image.size() < 64) return;  // not a whole pointer image
    TWLsetmouseshape(hot_x, hot_y, reinterpret_cast<const uint8_t*>(image.data()));
}
