// The centred caption of the menus and scenes: a shadow in colour 150, then
// the text one row lower in its own colour.
#pragma once
#include <cstdint>
#include <string_view>

namespace twl_demo {

// Draws `text` centred for 8-pixel characters (9 in style 2, whatever font
// is installed) at row y of `layer`: first at (x1, y) in colour 150, then at
// (x2, y + 1) in `colour`, both in `style`, where x1 and x2 are
// (320 - width) / 2 - 5 and - 6 rounded half to even.
void caption(int16_t layer, std::string_view text, int16_t y, int16_t style, int16_t colour);

// (320 - n * cw) / 2 - inset, rounded half to even.
int16_t caption_x(int n, int cw, int inset);

}  // namespace twl_demo
