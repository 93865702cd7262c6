// The moving boxes of the input scenes stay on the screen: a 16x16 box at
// (x, y) with x in 0..304 and y in 0..184.
#pragma once
#include <cstdint>

namespace twl_demo {

// Above the limit becomes the limit, then below 0 becomes 0.
inline void keep_on_screen(int16_t& x, int16_t& y) {
    if (x > 304) x = 304;
    if (y > 184) y = 184;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
}

}  // namespace twl_demo
