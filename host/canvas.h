// Drawing into a host picture: filled and outlined boxes, lines of text in
// the machine's 8x8 characters, pictures copied in. Everything is clipped
// to the picture.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/frame_image.h"

namespace host {

class Canvas {
public:
    Canvas(int width, int height, uint32_t background);

    Picture& picture() { return pic_; }
    int width() const { return pic_.width; }
    int height() const { return pic_.height; }

    void put(int x, int y, uint32_t rgb) {
        if (x >= 0 && y >= 0 && x < pic_.width && y < pic_.height) pic_.rgb[size_t(y) * pic_.width + x] = rgb;
    }
    void fill(int x, int y, int w, int h, uint32_t rgb);
    // A one-pixel outline; with `dash` every other run of `dash` pixels is left out.
    void frame(int x, int y, int w, int h, uint32_t rgb, int dash = 0);
    // Characters 0..255 of the ROM font, 8 pixels apart; returns the x after the text.
    int text(int x, int y, std::string_view s, uint32_t rgb);

private:
    Picture pic_;
};

}  // namespace host
