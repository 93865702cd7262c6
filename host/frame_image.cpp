/*
 * Converts a machine frame's memory into host pixels, and also hashes, compares, copies and places
 * it. render picks the graphics or text path by text_mode, and both paths first turn the DAC into
 * a table of 256 colours. frame_hash and same_picture read the same byte ranges, so a change to
 * what one covers must be made in the other. Only FrameCopy owns the frame memory it refers to.
 */
#include "host/frame_image.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

constexpr size_t kPixelBytes = 64000;
constexpr size_t kDacBytes = 768;
constexpr size_t kTextBytes = kTextCols * kTextRows * 2;
constexpr size_t kFontBytes = 256 * 8;

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// Takes the running hash in h, so chained calls give the same value as one call over the joined
// regions.
uint64_t fnv1a(uint64_t h, const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
    return h;
}

// A null source gives null and leaves the old bytes in `to`.
const uint8_t* copy_into(std::vector<uint8_t>& to, const uint8_t* from, size_t n) {
    if (!from) return nullptr;
    to.assign(from, from + n);
    return to.data();
}

}  // namespace

// Components must be 0 to 63: 64 would become 260 in dac8 and spill into the colour beside it.
std::array<uint32_t, 256> dac_colours(const uint8_t* dac) {
    std::array<uint32_t, 256> c;
    for (int i = 0; i < 256; ++i) c[i] = dac8(dac[i * 3]) << 16 | dac8(dac[i * 3 + 1]) << 8 | dac8(dac[i * 3 + 2]);
    return c;
}

void render_graphics(const uint8_t* pixels, const uint8_t* dac, uint32_t* out, int pitch) {
    const std::array<uint32_t, 256> colour = dac_colours(dac);
    for (int y = 0; y < kGraphicsHeight; ++y, out += pitch, pixels += kGraphicsWidth)
        for (int x = 0; x < kGraphicsWidth; ++x) out[x] = colour[pixels[x]];
}

void render_text(const pc::Frame& frame, uint32_t* out, int pitch, bool cursor) {
    const std::array<uint32_t, 256> colour = dac_colours(frame.dac);
    for (int row = 0; row < kTextRows; ++row) {
        for (int col = 0; col < kTextCols; ++col) {
            const uint8_t* cell = frame.text + (row * kTextCols + col) * 2;
            const uint8_t ch = cell[0], attr = cell[1];
            const uint8_t* glyph = frame.font + ch * 8;
            const uint32_t fg = colour[attr & 0x0F], bg = colour[attr >> 4 & 0x07];
            const bool underline = cursor && row == frame.cursor_row && col == frame.cursor_col;
            uint32_t* cell_out = out + size_t(row) * 16 * pitch + col * 8;
            for (int gy = 0; gy < 8; ++gy) {
                const uint8_t bits = underline && gy == 7 ? 0xFF : glyph[gy];
                uint32_t* line = cell_out + size_t(gy) * 2 * pitch;
                for (int gx = 0; gx < 8; ++gx) line[gx] = bits & (0x80 >> gx) ? fg : bg;
                std::memcpy(line + pitch, line, 8 * sizeof(uint32_t));
            }
        }
    }
}

Picture render(const pc::Frame& frame) {
    Picture p;
    p.width = frame.text_mode ? kTextWidth : kGraphicsWidth;
    p.height = frame.text_mode ? kTextHeight : kGraphicsHeight;
    p.rgb.resize(size_t(p.width) * p.height);
    if (frame.text_mode)
        render_text(frame, p.rgb.data(), p.width);
    else
        render_graphics(frame.pixels, frame.dac, p.rgb.data(), p.width);
    return p;
}

uint64_t frame_hash(const pc::Frame& frame) {
    if (frame.text_mode) return fnv1a(fnv1a(kFnvOffset, frame.text, kTextBytes), frame.dac, 16 * 3);
    return fnv1a(fnv1a(kFnvOffset, frame.pixels, kPixelBytes), frame.dac, kDacBytes);
}

// For 320x200 at 4:3 in 1920x1080, unit_h is 240 and the scale min(6, 4) = 4, giving 1280x960 at
// (320, 60). The scale stays at least 1, so a smaller output gets negative offsets.
ScreenRect fit_screen(int out_w, int out_h, int pic_w, int pic_h, bool aspect_4_3) {
    const int unit_h = aspect_4_3 ? pic_h * 6 / 5 : pic_h;  // 200 lines on a 4:3 area of 240
    const int scale = std::max(1, std::min(out_w / pic_w, out_h / unit_h));
    const int w = pic_w * scale, h = unit_h * scale;
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

ScreenRect fit_text_screen(int out_w, int out_h, bool aspect_4_3) {
    const ScreenRect whole = fit_screen(out_w, out_h, kTextWidth, kTextHeight, aspect_4_3);
    if (whole.w >= 2 * kTextWidth) return whole;
    // At 1024x768 the whole multiple is only 1: 4:3 then takes 256 steps and fills the output, 8:5
    // takes 128 steps for 1024x640 at y 64.
    const int a = aspect_4_3 ? 4 : 8, b = aspect_4_3 ? 3 : 5;  // the shape, in whole steps
    const int steps = std::max(1, std::min(out_w / a, out_h / b));
    const int w = steps * a, h = steps * b;
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

bool same_picture(const pc::Frame& a, const pc::Frame& b) {
    // A frame without a DAC equals nothing, not even another such frame.
    if (a.text_mode != b.text_mode || !a.dac || !b.dac) return false;
    if (a.text_mode) return std::memcmp(a.text, b.text, kTextBytes) == 0 && std::memcmp(a.dac, b.dac, 16 * 3) == 0;
    return std::memcmp(a.pixels, b.pixels, kPixelBytes) == 0 && std::memcmp(a.dac, b.dac, kDacBytes) == 0;
}

std::string text_lines(const uint8_t* text) {
    std::string all;
    all.reserve(kTextRows * (kTextCols + 1));
    for (int row = 0; row < kTextRows; ++row) {
        std::string line;
        for (int col = 0; col < kTextCols; ++col) {
            const uint8_t ch = text[(row * kTextCols + col) * 2];
            line += ch == 0 ? ' ' : char(ch);
        }
        // On a blank line the search gives npos, and adding 1 wraps to 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        all += line;
        all += '\n';
    }
    return all;
}

void FrameCopy::assign(const pc::Frame& frame) {
    // Brings the source's pointers along with the plain fields; all four must be replaced below,
    // or the copy would still point into the source's memory.
    frame_ = frame;
    frame_.pixels = copy_into(pixels_, frame.pixels, kPixelBytes);
    frame_.dac = copy_into(dac_, frame.dac, kDacBytes);
    frame_.text = copy_into(text_, frame.text, kTextBytes);
    frame_.font = copy_into(font_, frame.font, kFontBytes);
}

}  // namespace host
