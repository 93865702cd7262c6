// PCX pictures: 8 bits in one plane with the 256-colour palette at the end,
// or 24 bits in three planes (red, green, blue lines); written as the first,
// every line coded on its own.
#include <algorithm>

#include "kit/picture_formats.h"

namespace twl::kit {

namespace {

constexpr size_t kHeader = 128;
constexpr size_t kPaletteTail = 769;  // the marker 12, then 256 x (red, green, blue)

}  // namespace

bool is_pcx(std::span<const uint8_t> f) { return f.size() >= kHeader && f[0] == 10 && f[1] <= 5 && f[2] == 1; }

Status decode_pcx(std::span<const uint8_t> f, Decoded& out) {
    if (!is_pcx(f)) return Status::bad_format;
    const int64_t w = int64_t(le16(&f[8])) - le16(&f[4]) + 1, h = int64_t(le16(&f[10])) - le16(&f[6]) + 1;
    const int bits = f[3], planes = f[65];
    const size_t line = le16(&f[66]);
    if (Status s = check_size(w, h); s != Status::ok) return s;
    if (bits != 8 || !(planes == 1 || planes == 3)) return Status::unsupported;
    // A line is the width, maybe padded: not below it, and not so much
    // longer that the picture's bytes would pass what its size allows.
    if (line < size_t(w) || line > 2 * size_t(w) + 8) return Status::bad_format;
    const size_t wide = size_t(w), high = size_t(h);
    size_t end = f.size();
    if (planes == 1) {
        if (f.size() < kHeader + kPaletteTail || f[f.size() - kPaletteTail] != 12) return Status::bad_format;
        end -= kPaletteTail;
        for (size_t i = 0; i < 768; ++i) out.palette[i] = narrow(f[end + 1 + i]);
    }
    // The run-length data as one stream of every plane's lines.
    const size_t total = line * size_t(planes) * high;
    std::vector<uint8_t> raw(total);
    size_t at = kHeader, n = 0;
    while (n < total) {
        if (at >= end) return Status::bad_format;
        uint8_t b = f[at++];
        size_t count = 1;
        if (b >= 0xC0) {
            if (at >= end) return Status::bad_format;
            count = b & 0x3F;
            b = f[at++];
        }
        count = std::min(count, total - n);
        std::fill_n(raw.begin() + std::ptrdiff_t(n), count, b);
        n += count;
    }
    out.width = int(w), out.height = int(h);
    out.true_colour = planes == 3;
    out.pixels.resize(wide * high * (planes == 3 ? 4 : 1));
    for (size_t y = 0; y < high; ++y) {
        const uint8_t* src = &raw[y * line * size_t(planes)];
        if (planes == 1) {
            std::copy_n(src, wide, &out.pixels[y * wide]);
            continue;
        }
        uint8_t* dst = &out.pixels[y * wide * 4];
        for (size_t x = 0; x < wide; ++x)
            dst[4 * x] = src[x], dst[4 * x + 1] = src[line + x], dst[4 * x + 2] = src[2 * line + x], dst[4 * x + 3] = 255;
    }
    return Status::ok;
}

std::vector<uint8_t> encode_pcx(int width, int height, const uint8_t* pixels, const Palette& palette) {
    const size_t w = size_t(width), h = size_t(height), line = (w + 1) / 2 * 2;  // lines of an even length
    std::vector<uint8_t> f = {10, 5, 1, 8};
    put_le16(f, 0), put_le16(f, 0), put_le16(f, uint32_t(width - 1)), put_le16(f, uint32_t(height - 1));
    put_le16(f, 72), put_le16(f, 72);
    f.resize(65, 0);  // the 16-colour map and the reserved byte
    f.push_back(1);   // one plane
    put_le16(f, uint32_t(line));
    put_le16(f, 1);   // a colour palette
    f.resize(kHeader, 0);
    std::vector<uint8_t> row(line, 0);
    for (size_t y = 0; y < h; ++y) {
        std::copy_n(pixels + y * w, w, row.begin());
        for (size_t x = 0; x < line;) {
            size_t run = 1;
            while (x + run < line && run < 63 && row[x + run] == row[x]) ++run;
            if (run > 1 || row[x] >= 0xC0) f.push_back(uint8_t(0xC0 | run));
            f.push_back(row[x]);
            x += run;
        }
    }
    f.push_back(12);
    for (uint8_t c : palette) f.push_back(widen(c));
    return f;
}

}  // namespace twl::kit
