// Text-taking forms of the text routines.
#include <tarnwell/text.h>
#include <tarnwell/text_calls.hpp>

#include "core/state.h"

// Each view is copied into a temporary std::string because the pointer forms read up to a zero
// byte, so text after an embedded zero is ignored.
void TWLprint(int16_t layer, std::string_view text, int16_t x, int16_t y, int16_t colour) {
    TWLprint(layer, std::string(text).c_str(), x, y, colour);
}

void TWLprintstyle(int16_t layer, std::string_view text, int16_t x, int16_t y, int16_t colour, int16_t style) {
    TWLprintstyle(layer, std::string(text).c_str(), x, y, colour, style);
}

int16_t TWLlen(std::string_view text) { return TWLlen(std::string(text).c_str()); }

void TWLsetfont(std::string_view image) {
    // A short image leaves the current font unchanged; extra bytes are ignored.
    if (image.size() < sizeof(twl::FontImage)) return;
    TWLsetfont(reinterpret_cast<const uint8_t*>(image.data()));
}
