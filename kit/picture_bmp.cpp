// BMP pictures: Windows and OS/2 headers, 1, 4 and 8 bits with a palette
// (uncompressed or RLE8), 16, 24 and 32 bits of true colour (16 and 32 with
// bit fields too); written as 8 bits with a 256-colour palette, bottom-up.
#include <algorithm>
#include <cstring>

#include "kit/picture_formats.h"

namespace twl::kit {

namespace {

constexpr size_t kFileHeader = 14;

// RLE8: pairs of a count and a colour; a count of 0 escapes: 0 ends a row,
// 1 the picture, 2 moves by the next two bytes, 3 or more is that many
// colours as they are (padded to an even count). Rows go bottom-up or
// top-down as the header says; what the data leaves out stays colour 0.
Status decode_rle8(std::span<const uint8_t> data, int w, int h, bool top_down, uint8_t* pixels) {
    size_t at = 0;
    int x = 0, line = 0;
    auto put = [&](uint8_t c) {
        if (x < w && line < h) pixels[size_t(top_down ? line : h - 1 - line) * size_t(w) + size_t(x)] = c;
        ++x;
    };
    while (line < h) {
        if (at + 2 > data.size()) return Status::bad_format;
        const uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (int k = 0; k < count; ++k) put(value);
        } else if (value == 0) {
            x = 0, ++line;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 2 > data.size()) return Status::bad_format;
            x += data[at], line += data[at + 1];
            at += 2;
        } else {
            if (at + value > data.size()) return Status::bad_format;
            for (int k = 0; k < value; ++k) put(data[at + size_t(k)]);
            at += size_t(value + (value & 1));
        }
    }
    return Status::ok;
}

// The part of a pixel under `mask`, spread over 0..255; 255 with no mask.
uint8_t field(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 255;
    const int shift = __builtin_ctz(mask);
    const uint32_t top = mask >> shift;
    return uint8_t(uint64_t((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

bool is_bmp(std::span<const uint8_t> f) { return f.size() >= 2 && f[0] == 'B' && f[1] == 'M'; }

Status decode_bmp(std::span<const uint8_t> f, Decoded& out) {
    if (f.size() < kFileHeader + 12) return Status::bad_format;
    const uint32_t offset = le32(&f[10]), info = le32(&f[14]);
    int64_t w, h;
    uint32_t bits, compression = 0, colours = 0;
    size_t entry = 4;  // palette bytes per colour
    if (info == 12) {  // OS/2: 16-bit sizes, 3-byte palette entries
        w = le16(&f[18]), h = int16_t(le16(&f[20]));
        bits = le16(&f[24]);
        entry = 3;
    } else if (info >= 40 && f.size() >= kFileHeader + 40) {
        w = int32_t(le32(&f[18])), h = int32_t(le32(&f[22]));
        bits = le16(&f[28]);
        compression = le32(&f[30]);
        colours = le32(&f[46]);
    } else {
        return Status::bad_format;
    }
    const bool top_down = h < 0;
    if (top_down) h = -h;
    if (Status s = check_size(w, h); s != Status::ok) return s;
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    if (!(indexed || bits == 16 || bits == 24 || bits == 32)) return Status::unsupported;
    // Bit fields (3) say where red, green, blue (and alpha, in the larger
    // headers) lie in 16- and 32-bit pixels; without them 16 bits are 5-5-5
    // and the fourth byte of 32 is not used.
    const bool fields = compression == 3 && (bits == 16 || bits == 32) && f.size() >= kFileHeader + 40 + 12;
    if (!(compression == 0 || (compression == 1 && bits == 8) || fields)) return Status::unsupported;
    uint32_t masks[4] = {0x7C00, 0x3E0, 0x1F, 0};
    if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (fields)
        for (int k = 0; k < (info >= 56 && f.size() >= kFileHeader + 56 ? 4 : 3); ++k) masks[k] = le32(&f[kFileHeader + 40 + 4 * size_t(k)]);
    out.width = int(w), out.height = int(h);
    out.true_colour = !indexed;

    if (indexed) {
        const size_t count = std::min<size_t>(colours ? colours : 1u << bits, 256);
        const size_t at = kFileHeader + info;
        if (at + count * entry > f.size()) return Status::bad_format;
        for (size_t c = 0; c < count; ++c) {
            const uint8_t* e = &f[at + c * entry];  // blue, green, red
            out.palette[3 * c] = narrow(e[2]), out.palette[3 * c + 1] = narrow(e[1]), out.palette[3 * c + 2] = narrow(e[0]);
        }
    }
    if (offset > f.size()) return Status::bad_format;
    const std::span<const uint8_t> data = f.subspan(offset);
    const size_t wide = size_t(w), high = size_t(h);
    out.pixels.assign(wide * high * (indexed ? 1 : 4), 0);
    if (compression == 1) return decode_rle8(data, int(w), int(h), top_down, out.pixels.data());

    const size_t stride = (wide * bits + 31) / 32 * 4;
    if (stride * high > data.size()) return Status::bad_format;
    for (size_t y = 0; y < high; ++y) {
        const uint8_t* row = &data[stride * (top_down ? y : high - 1 - y)];
        uint8_t* dst = &out.pixels[y * wide * (indexed ? 1 : 4)];
        if (bits == 8) {
            std::memcpy(dst, row, wide);
        } else if (indexed) {
            const int per_byte = 8 / int(bits), mask = (1 << bits) - 1;
            for (size_t x = 0; x < wide; ++x)
                dst[x] = uint8_t(row[x / size_t(per_byte)] >> (8 - int(bits) * (int(x % size_t(per_byte)) + 1)) & mask);
        } else if (bits == 24) {  // blue, green, red
            for (size_t x = 0; x < wide; ++x) {
                const uint8_t* p = row + x * 3;
                dst[4 * x] = p[2], dst[4 * x + 1] = p[1], dst[4 * x + 2] = p[0], dst[4 * x + 3] = 255;
            }
        } else {
            for (size_t x = 0; x < wide; ++x) {
                const uint32_t v = bits == 16 ? le16(row + 2 * x) : le32(row + 4 * x);
                for (int k = 0; k < 4; ++k) dst[4 * x + size_t(k)] = field(v, masks[k]);
            }
        }
    }
    return Status::ok;
}

std::vector<uint8_t> encode_bmp(int width, int height, const uint8_t* pixels, const Palette& palette) {
    const size_t w = size_t(width), h = size_t(height), stride = (w + 3) / 4 * 4;
    const uint32_t data_at = uint32_t(kFileHeader + 40 + 1024), data_size = uint32_t(stride * h);
    std::vector<uint8_t> f;
    f.reserve(data_at + data_size);
    f.push_back('B'), f.push_back('M');
    put_le32(f, data_at + data_size);
    put_le32(f, 0);
    put_le32(f, data_at);
    put_le32(f, 40);
    put_le32(f, uint32_t(width)), put_le32(f, uint32_t(height));  // positive height: bottom-up
    put_le16(f, 1), put_le16(f, 8);
    put_le32(f, 0), put_le32(f, data_size);
    put_le32(f, 2835), put_le32(f, 2835);  // 72 dots per inch
    put_le32(f, 256), put_le32(f, 0);
    for (int c = 0; c < 256; ++c) {
        f.push_back(widen(palette[size_t(3 * c + 2)])), f.push_back(widen(palette[size_t(3 * c + 1)]));
        f.push_back(widen(palette[size_t(3 * c)])), f.push_back(0);
    }
    for (size_t y = h; y-- > 0;) {
        f.insert(f.end(), pixels + y * w, pixels + y * w + w);
        f.insert(f.end(), stride - w, 0);
    }
    return f;
}

}  // namespace twl::kit
