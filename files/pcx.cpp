// PCX: 128-byte header, run-length pixels as one stream, marker 12 and a
// 768-byte palette of 8-bit components.
#include "core/state.h"
#include "files/image_formats.h"

namespace twl {

namespace {
constexpr int kHeaderBytes = 128;
constexpr int kRowBytes = 320;
constexpr int kMaxRun = 63;
constexpr uint8_t kRunFlag = 0xC0;
constexpr uint8_t kPaletteMarker = 12;
using Io = ImageFile::Io;
}  // namespace

int16_t load_pcx(ImageFile& f, uint8_t* pixels, uint8_t* palette) {
    if (!skip_bytes(f, kHeaderBytes - kSignatureBytes)) return 2;
    int filled = 0;
    while (filled < kPictureBytes) {
        uint8_t b;
        if (f.read_byte(b) != Io::kOk) return 2;
        if (b < kRunFlag) {
            pixels[filled++] = b;
            continue;
        }
        uint8_t colour;
        if (f.read_byte(colour) != Io::kOk) return 2;
        int count = b - kRunFlag;
        if (count > kPictureBytes - filled) count = kPictureBytes - filled;
        for (uint8_t* p = pixels + filled; count > 0; --count, ++filled) *p++ = colour;
    }
    if (!skip_bytes(f, 1)) return 2;  // the palette marker, not tested
    for (int i = 0; i < 768; ++i) {
        uint8_t b;
        if (f.read_byte(b) != Io::kOk) return 2;
        palette[i] = uint8_t(b >> 2);
    }
    return 0;
}

int16_t save_pcx(ImageFile& f, const uint8_t* pixels, const uint8_t* palette) {
    if (f.write(state().pcx_header, kHeaderBytes) != Io::kOk) return 2;
    // Runs never cross a row, but a row's last pixel is compared with the
    // next row's first; a run's last pixel is examined again as the start of
    // the next step, so a run of n pixels is written as n - 1 plus one.
    for (int row = 0; row < kPictureBytes; row += kRowBytes) {
        int x = 0;
        while (x < kRowBytes) {
            const int i = row + x;
            int k = 0;
            while (x + k < kRowBytes && k < kMaxRun && i + k + 1 < kPictureBytes && pixels[i + k] == pixels[i + k + 1]) ++k;
            const uint8_t colour = pixels[i];
            if (k >= 1) {
                if (f.write_byte(uint8_t(kRunFlag + k)) != Io::kOk || f.write_byte(colour) != Io::kOk) return 2;
                x += k;
            } else {
                if (colour >= 64 && f.write_byte(kRunFlag + 1) != Io::kOk) return 2;
                if (f.write_byte(colour) != Io::kOk) return 2;
                x += 1;
            }
        }
    }
    if (f.write_byte(kPaletteMarker) != Io::kOk) return 2;
    for (int i = 0; i < 768; ++i)
        if (f.write_byte(uint8_t(palette[i] << 2)) != Io::kOk) return 2;
    return 0;
}

}  // namespace twl
