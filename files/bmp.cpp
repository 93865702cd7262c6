// BMP: 54-byte header, 256 (blue, green, red, 0) entries, rows bottom-up.
#include "core/state.h"
#include "files/image_formats.h"

namespace twl {

namespace {
constexpr int kHeaderBytes = 54;
constexpr int kRowBytes = 320;
constexpr int kRows = 200;
using Io = ImageFile::Io;
}  // namespace

int16_t load_bmp(ImageFile& f, uint8_t* pixels, uint8_t* palette) {
    if (!skip_bytes(f, kHeaderBytes - kSignatureBytes)) return 2;
    for (int c = 0; c < 256; ++c) {
        uint8_t bgr0[4];
        for (uint8_t& b : bgr0)
            if (f.read_byte(b) != Io::kOk) return 2;
        palette[3 * c] = uint8_t(bgr0[2] >> 2);
        palette[3 * c + 1] = uint8_t(bgr0[1] >> 2);
        palette[3 * c + 2] = uint8_t(bgr0[0] >> 2);
    }
    // The pixels are taken to follow the palette, whatever the offset field says.
    for (int r = 0; r < kRows; ++r)
        if (f.read(pixels + kRowBytes * (kRows - 1 - r), kRowBytes) != Io::kOk) return 2;
    return 0;
}

int16_t save_bmp(ImageFile& f, const uint8_t* pixels, const uint8_t* palette) {
    if (f.write(state().bmp_header, kHeaderBytes) != Io::kOk) return 2;
    for (int c = 0; c < 256; ++c) {
        const uint8_t entry[4] = {uint8_t(palette[3 * c + 2] << 2), uint8_t(palette[3 * c + 1] << 2),
                                  uint8_t(palette[3 * c] << 2), 0};
        for (uint8_t b : entry)
            if (f.write_byte(b) != Io::kOk) return 2;
    }
    for (int y = kRows - 1; y >= 0; --y)
        if (f.write(pixels + kRowBytes * y, kRowBytes) != Io::kOk) return 2;
    return 0;
}

}  // namespace twl
