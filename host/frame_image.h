// What a VGA monitor shows of a frame, as host pixels, and a fingerprint of it.
//
//   host::Picture pic = host::render(frame);     // 320x200 or 640x400, 0xRRGGBB
//   host::write_png("shot.png", pic.rgb.data(), pic.width, pic.height);
//   uint64_t h = host::frame_hash(frame);        // same picture, same hash
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/frontend.h"

namespace host {

inline constexpr int kGraphicsWidth = 320, kGraphicsHeight = 200;
// 80x25 cells of 8x8 glyphs, each glyph row shown twice as on a 400-line monitor.
inline constexpr int kTextCols = 80, kTextRows = 25;
inline constexpr int kTextWidth = kTextCols * 8, kTextHeight = kTextRows * 16;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row
};

// A DAC component of 6 bits as 8 bits: 0 -> 0, 63 -> 255.
constexpr uint32_t dac8(uint8_t v) { return uint32_t(v << 2 | v >> 4); }
// The 256 DAC entries as 0xRRGGBB.
std::array<uint32_t, 256> dac_colours(const uint8_t* dac);

// Mode 13h: 64,000 colour indexes through the DAC into 320x200 host pixels;
// `pitch` is the distance between output rows, in pixels.
void render_graphics(const uint8_t* pixels, const uint8_t* dac, uint32_t* out, int pitch);
// 80x25 text: characters and attributes (foreground low nibble, background
// bits 4-6) in DAC colours 0-15, into 640x400 host pixels. With `cursor` the
// cursor is drawn as an underline in the character's foreground colour.
void render_text(const pc::Frame& frame, uint32_t* out, int pitch, bool cursor = false);
// The frame as shown, in its own size (graphics 320x200, text 640x400).
Picture render(const pc::Frame& frame);

// A 64-bit hash of what is shown: the 64,000 pixels and 768 DAC bytes in
// mode 13h, the 4,000 text bytes and DAC colours 0-15 in text mode. Read
// eight bytes at a time, at about the speed of a copy.
uint64_t frame_hash(const pc::Frame& frame);
// The 64-bit FNV-1a of the same bytes, a byte at a time (about 40 times
// slower): the hash earlier versions wrote, to compare with their files.
uint64_t frame_hash_fnv1a(const pc::Frame& frame);

// Where a picture of `pic_w` x `pic_h` (320x200 graphics, 640x400 text)
// goes in a host output of `out_w` x `out_h` pixels: the largest integer
// multiple that fits, with 4:3 the height shown 1.2 times as tall (5x6 for
// 320x200 at 1600x1200), centred.
struct ScreenRect {
    int x, y, w, h;
};
ScreenRect fit_screen(int out_w, int out_h, int pic_w, int pic_h, bool aspect_4_3);
// Where the 640x400 text screen goes: by a whole multiple of at least 2 when
// one fits, else as large as the output allows in exactly its shape (4:3, or
// 8:5 with square pixels), so that it never sits small inside a wide border.
ScreenRect fit_text_screen(int out_w, int out_h, bool aspect_4_3);

// Whether two frames show the same picture (what frame_hash covers).
bool same_picture(const pc::Frame& a, const pc::Frame& b);

// The text screen as 25 lines of 80 characters, trailing spaces trimmed, each
// ended by '\n'. Character 0 shows as a space.
std::string text_lines(const uint8_t* text);

// A copy of a frame's memory, still readable after the machine has moved on.
class FrameCopy {
public:
    FrameCopy() = default;
    explicit FrameCopy(const pc::Frame& frame) { assign(frame); }
    FrameCopy(const FrameCopy&) = delete;
    FrameCopy& operator=(const FrameCopy&) = delete;
    FrameCopy(FrameCopy&&) = default;  // the buffers move with their pointers
    FrameCopy& operator=(FrameCopy&&) = default;
    void assign(const pc::Frame& frame);
    // The copied frame; its pointers stay valid while this copy lives unchanged.
    const pc::Frame& frame() const { return frame_; }
    bool empty() const { return frame_.pixels == nullptr; }

private:
    pc::Frame frame_;
    std::vector<uint8_t> pixels_, dac_, text_, font_;
};

}  // namespace host
