// PCX: 128-byte header, run-length pixels as one stream, marker 12 and a
// 768-byte palette of 8-bit components.
#include <algorithm>
#include <cstring>

#include "core/state.h"
#include "files/image_formats.h"

namespace twl {

namespace {
constexpr int kHeaderBytes = 128;
constexpr int kRowBytes = 320;
constexpr int kMaxRun = 63;
constexpr uint8_t kRunFlag = 0xC0;
constexpr uint8_t kPaletteMarker = 12;

// Decodes the run-length stream into pixels[0..64000) from in; false when
// the file ends or fails first, with every whole step before that stored.
// `last` is the last byte taken from the file.
bool decode_runs(BlockReader& in, uint8_t* pixels, uint8_t& last) {
    uint8_t* out = pixels;
    uint8_t* const out_end = pixels + kPictureBytes;
    while (out < out_end) {
        // A step takes one or two bytes: run while two are at hand.
        const uint8_t* p = in.cur;
        while (p + 1 < in.end && out < out_end) {
            const uint8_t b = *p;
            if (b < kRunFlag) {
                *out++ = b;
                ++p;
                continue;
            }
            const size_t count = std::min(size_t(b - kRunFlag), size_t(out_end - out));
            std::memset(out, p[1], count);
            out += count;
            p += 2;
        }
        if (p > in.cur) last = p[-1];
        in.cur = p;
        if (out == out_end) break;
        if (in.fill(2) >= 2) continue;
        // The file ends here: a last lone pixel is still stored, a run byte
        // without its colour is not.
        if (in.fill(1) == 1) {
            last = *in.cur;
            if (last < kRunFlag) *out++ = *in.cur++;
            else in.cur++;
        }
        if (out == out_end) break;
        return false;
    }
    return true;
}

}  // namespace

int16_t load_pcx(BlockReader& in, uint8_t* pixels, uint8_t* palette) {
    constexpr size_t kHeaderLeft = kHeaderBytes - kSignatureBytes;
    size_t n = std::min(in.fill(kHeaderLeft), kHeaderLeft);
    if (n > 0) state().file_byte = in.cur[n - 1];
    if (n < kHeaderLeft) return 2;
    in.cur += kHeaderLeft;
    uint8_t last = state().file_byte;
    const bool whole = decode_runs(in, pixels, last);
    state().file_byte = last;
    if (!whole) return 2;
    // The palette marker (not tested), then the palette, stored as far as
    // the file has it.
    n = std::min(in.fill(769), size_t(769));
    for (size_t i = 1; i < n; ++i) palette[i - 1] = uint8_t(in.cur[i] >> 2);
    if (n > 0) state().file_byte = in.cur[n - 1];
    in.cur += n;
    return n == 769 ? 0 : 2;
}

int16_t save_pcx(BlockWriter& out, const uint8_t* pixels, const uint8_t* palette) {
    out.put(state().pcx_header, kHeaderBytes);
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
                out.byte(uint8_t(kRunFlag + k));
                out.byte(colour);
                x += k;
            } else {
                if (colour >= 64) out.byte(kRunFlag + 1);
                out.byte(colour);
                x += 1;
            }
        }
    }
    out.byte(kPaletteMarker);
    for (int i = 0; i < 768; ++i) out.byte(uint8_t(palette[i] << 2));
    const bool ok = out.finish();
    // Everything behind the header went one byte at a time.
    if (ok) state().file_byte = uint8_t(palette[767] << 2);
    else if (out.failed_at() >= size_t(kHeaderBytes)) state().file_byte = out.failed_byte();
    return ok ? 0 : 2;
}

}  // namespace twl
