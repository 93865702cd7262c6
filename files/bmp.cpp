// BMP: 54-byte header, 256 (blue, green, red, 0) entries, rows bottom-up.
#include <algorithm>

#include "core/state.h"
#include "files/image_formats.h"

namespace twl {

namespace {
constexpr int kHeaderBytes = 54;
constexpr int kPaletteBytes = 1024;
constexpr int kPixelOffset = kHeaderBytes + kPaletteBytes;
constexpr int kRowBytes = 320;
constexpr int kRows = 200;
}  // namespace

int16_t load_bmp(BlockReader& in, uint8_t* pixels, uint8_t* palette) {
    // The rest of the header and the palette come one byte at a time; an
    // entry is stored once its four bytes are in.
    constexpr size_t kSingles = kPixelOffset - kSignatureBytes;
    const size_t n = std::min(in.fill(kSingles), kSingles);
    const uint8_t* entry = in.cur + (kHeaderBytes - kSignatureBytes);
    const int entries = n < kHeaderBytes - kSignatureBytes ? 0 : int(n - (kHeaderBytes - kSignatureBytes)) / 4;
    for (int c = 0; c < entries; ++c, entry += 4) {
        palette[3 * c] = uint8_t(entry[2] >> 2);
        palette[3 * c + 1] = uint8_t(entry[1] >> 2);
        palette[3 * c + 2] = uint8_t(entry[0] >> 2);
    }
    if (n > 0) state().file_byte = in.cur[n - 1];
    if (n < kSingles) return 2;
    in.cur += kSingles;
    // The pixels are taken to follow the palette, whatever the offset field
    // says; each row is one transfer.
    for (int r = 0; r < kRows; ++r)
        if (in.take(pixels + kRowBytes * (kRows - 1 - r), kRowBytes) < kRowBytes) return 2;
    return 0;
}

int16_t save_bmp(BlockWriter& out, const uint8_t* pixels, const uint8_t* palette) {
    out.put(state().bmp_header, kHeaderBytes);
    for (int c = 0; c < 256; ++c) {
        out.byte(uint8_t(palette[3 * c + 2] << 2));
        out.byte(uint8_t(palette[3 * c + 1] << 2));
        out.byte(uint8_t(palette[3 * c] << 2));
        out.byte(0);
    }
    for (int y = kRows - 1; y >= 0; --y) out.put(pixels + kRowBytes * y, kRowBytes);
    const bool ok = out.finish();
    // The palette went one byte at a time: the transfer byte holds the last
    // of them that reached, or failed to reach, the file.
    if (ok || out.failed_at() >= size_t(kPixelOffset)) state().file_byte = 0;
    else if (out.failed_at() >= size_t(kHeaderBytes)) state().file_byte = out.failed_byte();
    return ok ? 0 : 2;
}

}  // namespace twl
