// Start values of the library state that are tables rather than single numbers.
#include "core/state.h"

#include <cmath>
#include <cstring>

namespace twl {

namespace {

constexpr uint8_t kDumpHeader[7] = {0xFD, 0x00, 0xA0, 0x00, 0x00, 0x00, 0xFA};

constexpr uint8_t kBmpHeader[54] = {
    'B', 'M', 0x36, 0xFE, 0x00, 0x00,  // file size 65,078
    0, 0, 0, 0,                         // reserved
    0x36, 0x04, 0, 0,                   // pixel data at 1,078
    40, 0, 0, 0,                        // information header size
    0x40, 0x01, 0, 0,                   // width 320
    200, 0, 0, 0,                       // height 200, bottom-up
    1, 0, 8, 0,                         // 1 plane, 8 bits per pixel
    0, 0, 0, 0,                         // no compression
    0x00, 0xFA, 0, 0,                   // 64,000 bytes of pixels
    0xCE, 0x0E, 0, 0,                   // 3,790 pixels per metre across
    0xC4, 0x0E, 0, 0,                   // 3,780 down
    0, 0, 0, 0, 0, 0, 0, 0};            // colours used, important colours

constexpr uint8_t kPcxColourMap[48] = {
    0x00, 0x00, 0x00, 0xD8, 0x98, 0x38, 0x78, 0x74, 0x04, 0x70, 0x6C, 0x04, 0xEC, 0xAC, 0x4C, 0xF8,
    0xC4, 0x80, 0x40, 0x24, 0x24, 0x24, 0x28, 0x14, 0xF8, 0xBC, 0x68, 0xD4, 0x90, 0x9C, 0x3C, 0x24,
    0x24, 0x74, 0x70, 0x08, 0x78, 0x74, 0x08, 0x7C, 0x78, 0x08, 0x34, 0x30, 0x04, 0xF0, 0xC4, 0x88};

void fill_pcx_header(uint8_t (&h)[128]) {
    std::memset(h, 0, sizeof h);
    const uint8_t start[16] = {10, 5, 1, 8, 0, 0, 0, 0, 0x3F, 0x01, 199, 0, 0x40, 0x01, 200, 0};
    std::memcpy(h, start, sizeof start);
    std::memcpy(h + 16, kPcxColourMap, sizeof kPcxColourMap);
    h[65] = 1;                 // colour planes
    h[66] = 0x40, h[67] = 0x01;  // 320 bytes per line
}

// Character per scan code, unshifted and shifted (0: the key gives none).
void fill_scan_tables(uint8_t (&plain)[128], uint8_t (&shifted)[128]) {
    std::memset(plain, 0, sizeof plain);
    std::memset(shifted, 0, sizeof shifted);
    auto put = [](uint8_t (&t)[128], int first, const char* chars) {
        for (int i = 0; chars[i]; ++i) t[first + i] = uint8_t(chars[i]);
    };
    plain[0x01] = shifted[0x01] = 0x1B;
    put(plain, 0x02, "1234567890-=");
    put(shifted, 0x02, "!@#$%^&*()_+");
    put(plain, 0x10, "qwertyuiop[]");
    put(shifted, 0x10, "QWERTYUIOP{}");
    plain[0x1C] = shifted[0x1C] = 0x0D;
    put(plain, 0x1E, "asdfghjkl;'`");
    put(shifted, 0x1E, "ASDFGHJKL:\"~");
    put(plain, 0x2B, "\\zxcvbnm,./");
    put(shifted, 0x2B, "|ZXCVBNM<>?");
    plain[0x37] = '*';
    plain[0x39] = shifted[0x39] = ' ';
    put(plain, 0x47, "789-456+1230.");
    shifted[0x4A] = '-';
    shifted[0x4C] = '5';
    shifted[0x4E] = '+';
}

// The arrow pointer: screen mask rows, then pointer mask rows.
constexpr uint16_t kArrow[32] = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
    0x003F, 0x007F, 0x0FFF, 0xBFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
    0x7F80, 0x7000, 0x4000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000};

}  // namespace

State::State() {
    std::memset(font.glyphs, 0, sizeof font.glyphs);
    std::memset(font.widths, 8, sizeof font.widths);
    font.height = 8;
    std::memcpy(dump_header, kDumpHeader, sizeof dump_header);
    std::memcpy(bmp_header, kBmpHeader, sizeof bmp_header);
    fill_pcx_header(pcx_header);
    fill_scan_tables(scan_plain, scan_shifted);
    std::memcpy(default_pointer, kArrow, sizeof default_pointer);
    // The card's first passes play these before any block was mixed: silence.
    std::memset(dma_space, 0x80, sizeof dma_space);
    std::memset(next_block, 0x80, sizeof next_block);
    // Entry (s, v) = 128 + (s - 128) * v / 31, rounded to nearest.
    for (int s = 0; s < 256; ++s)
        for (int v = 0; v < 32; ++v) {
            int n = (s - 128) * v;
            int q = n >= 0 ? (2 * n + 31) / 62 : -((-2 * n + 31) / 62);
            volume_table[s * 32 + v] = uint8_t(128 + q);
            volume_columns[v][s] = int16_t(q);
        }
    for (int i = 0; i < 256; ++i) cosine[i] = int16_t(std::lround(256.0 * std::cos(2.0 * M_PI * i / 256.0)));
}

}  // namespace twl
