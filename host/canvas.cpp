/*
 * Paints into one row-by-row array of colours: outlines and characters go through put, which drops
 * pixels outside, while fill clips its box first and writes whole runs.
 */
#include "host/canvas.h"

#include <algorithm>

#include "pc/rom_font.h"

namespace host {

Canvas::Canvas(int width, int height, uint32_t background) {
    pic_.width = width;
    pic_.height = height;
    pic_.rgb.assign(size_t(width) * height, background);
}

void Canvas::fill(int x, int y, int w, int h, uint32_t rgb) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, pic_.width), y1 = std::min(y + h, pic_.height);
    // A box at x -10, 4 wide, gives x0 0 and x1 -6, so the count is held at 0.
    for (int yy = y0; yy < y1; ++yy) std::fill_n(&pic_.rgb[size_t(yy) * pic_.width + x0], std::max(x1 - x0, 0), rgb);
}

void Canvas::frame(int x, int y, int w, int h, uint32_t rgb, int dash) {
    // With dash 3, pixels 0 to 2 are drawn and 3 to 5 skipped.
    auto on = [dash](int i) { return dash == 0 || (i / dash) % 2 == 0; };
    for (int i = 0; i < w; ++i)
        if (on(i)) put(x + i, y, rgb), put(x + i, y + h - 1, rgb);
    for (int i = 0; i < h; ++i)
        if (on(i)) put(x, y + i, rgb), put(x + w - 1, y + i, rgb);
}

int Canvas::text(int x, int y, std::string_view s, uint32_t rgb) {
    // Unsigned, so bytes from 128 up don't become negative font indices.
    for (unsigned char c : s) {
        for (int row = 0; row < 8; ++row) {
            const uint8_t bits = pc::kRomFont8x8[c][row];
            for (int col = 0; col < 8; ++col)
                if (bits & (0x80 >> col)) put(x + col, y + row, rgb);
        }
        x += 8;
    }
    return x;
}

}  // namespace host
