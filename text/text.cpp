// Text drawing and text width in the current font: 8-column glyphs with
// their own advance widths, clipped pixel by pixel to the clip box.
#include <tarnwell/text.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/clip.h"
#include "core/resolver.h"
#include "text/font.h"

namespace twl {

namespace {

constexpr uint8_t kBackground = 1, kBold = 2, kItalic = 4, kUnderline = 8;
constexpr uint8_t kCurrentStyle = 255;

// Byte k of kCellMask[bits] is FFh where bit 7 - k of a glyph row is set:
// the row's 8 columns as they lie in memory (little-endian words).
constexpr std::array<uint64_t, 256> kCellMask = [] {
    std::array<uint64_t, 256> t{};
    for (unsigned bits = 0; bits < 256; ++bits)
        for (int k = 0; k < 8; ++k)
            if (bits & (0x80u >> k)) t[bits] |= uint64_t(0xFF) << (8 * k);
    return t;
}();

// How one call paints: colours, style bits and the clip box's columns.
struct Paint {
    uint8_t ink, back;
    bool solid, bold;
    int left, right;

    // One glyph row of a cell starting at column px of the layer row `row`,
    // as if its columns were done left to right: a set bit writes the ink
    // and, in bold, the pixel to its right too (never right of the clip box,
    // and not at all for a set pixel outside it); a clear bit writes the back
    // colour in the solid style, covering a bold pixel of the column before.
    void glyph_row(uint8_t* row, int px, unsigned bits) const {
        if (px >= left && px + 7 <= right) {
            // The whole cell is inside: all 8 columns at once.
            const uint64_t set = kCellMask[bits];
            const uint64_t ink8 = ink * 0x0101010101010101ull;
            uint64_t v;
            std::memcpy(&v, row + px, 8);
            if (solid) {
                v = (ink8 & set) | (back * 0x0101010101010101ull & ~set);
            } else {
                const uint64_t m = bold ? set | set << 8 : set;
                v = (v & ~m) | (ink8 & m);
            }
            std::memcpy(row + px, &v, 8);
            if (bold && (bits & 1) && px + 8 <= right) row[px + 8] = ink;
            return;
        }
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
};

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
    const bool bold = st & kBold, italic = st & kItalic;
    const ClipRect clip = clip_rect();
    const int top = clip.top, bottom = clip.bottom;
    const Paint paint{uint8_t(colour), s.text_back_colour, bool(st & kBackground), bold, clip.left, clip.right};

    int16_t px = x;
    if (italic) px = int16_t(px + h / 4);
    for (; *text; ++text) {
        const uint8_t c = *text;
        int ry = y;
        for (int r = 0; r < h; ++r) {
            if (ry > bottom) break;
            if (ry >= top) paint.glyph_row(pixels + kLayerWidth * ry, px, font.glyphs[c][r]);
            ++ry;
            if (italic && (h - r) % 4 == 0) px = int16_t(px - 1);
        }
        const int w = font.widths[c];
        if ((st & kUnderline) && ry >= top && ry <= bottom) {
            uint8_t* row = pixels + kLayerWidth * ry;
            const int j0 = std::max<int>(px, paint.left), j1 = std::min<int>(px + w + 1, paint.right);
            if (j0 <= j1) std::fill(row + j0, row + j1 + 1, paint.ink);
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
