// Text drawing and text width in the current font: 8-column glyphs with
// their own advance widths, clipped pixel by pixel to the clip box.
#include <tarnwell/text.h>

#include <algorithm>

#include "core/state.h"
#include "core/window.h"
#include "text/font.h"

namespace twl {

namespace {

constexpr uint8_t kBackground = 1, kBold = 2, kItalic = 4, kUnderline = 8;
constexpr uint8_t kCurrentStyle = 255;

// Draws a zero-terminated text with its first cell's top-left corner at
// (x, y). The pen runs in 16-bit arithmetic like the coordinates it comes
// from; every write is tested against the clip box, itself cut to the layer.
void draw_text(int16_t layer, const uint8_t* text, int16_t x, int16_t y, int16_t colour, int16_t style) {
    uint8_t* pixels = resolve_layer(layer);
    if (!pixels) return;
    State& s = state();
    const uint8_t st = uint8_t(style) == kCurrentStyle ? s.text_style : uint8_t(style);
    const FontImage& font = s.font;
    const int h = font_rows(font);
    const uint8_t ink = uint8_t(colour), back = s.text_back_colour;
    const bool solid = st & kBackground, bold = st & kBold, italic = st & kItalic;
    const int left = std::max<int>(s.clip_left, 0), right = std::min<int>(s.clip_right, 319);
    const int top = std::max<int>(s.clip_top, 0), bottom = std::min<int>(s.clip_bottom, 199);

    int16_t px = x;
    if (italic) px = int16_t(px + h / 4);
    for (; *text; ++text) {
        const uint8_t c = *text;
        int ry = y;
        for (int r = 0; r < h; ++r) {
            if (ry > bottom) break;
            if (ry >= top) {
                // Columns of the 8-pixel cell inside the clip box, left to
                // right: a background pixel covers the bold pixel put there
                // by the column before.
                uint8_t* row = pixels + 320 * ry;
                const unsigned bits = font.glyphs[c][r];
                const int k0 = std::max(0, left - px), k1 = std::min(7, right - px);
                for (int k = k0; k <= k1; ++k) {
                    const int qx = px + k;
                    if (bits & (0x80u >> k)) {
                        row[qx] = ink;
                        if (bold && qx + 1 <= right) row[qx + 1] = ink;
                    } else if (solid) {
                        row[qx] = back;
                    }
                }
            }
            ++ry;
            if (italic && (h - r) % 4 == 0) px = int16_t(px - 1);
        }
        const int w = font.widths[c];
        if ((st & kUnderline) && ry >= top && ry <= bottom) {
            uint8_t* row = pixels + 320 * ry;
            const int j0 = std::max<int>(px, left), j1 = std::min<int>(px + w + 1, right);
            if (j0 <= j1) std::fill(row + j0, row + j1 + 1, ink);
        }
        px = int16_t(px + w + (bold ? 1 : 0) + (italic ? 2 : 0));
    }
}

uint16_t text_width(const uint8_t* text) {
    if (*text == 0) return 0;
    const State& s = state();
    unsigned sum = 0;
    if (s.text_style & kBold) sum += 1;
    if (s.text_style & kItalic) sum += unsigned(font_rows(s.font) / 4);
    for (; *text; ++text) sum += s.font.widths[*text];
    return uint16_t(sum);
}

}  // namespace

}  // namespace twl

using namespace twl;

void TWLprint(int16_t layer, const char* text, int16_t x, int16_t y, int16_t colour) {
    draw_text(layer, reinterpret_cast<const uint8_t*>(text), x, y, colour, kCurrentStyle);
}

void TWLprintstyle(int16_t layer, const char* text, int16_t x, int16_t y, int16_t colour, int16_t style) {
    draw_text(layer, reinterpret_cast<const uint8_t*>(text), x, y, colour, style);
}

int16_t TWLlen(const char* text) { return int16_t(text_width(reinterpret_cast<const uint8_t*>(text))); }
