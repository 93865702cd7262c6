// PNG pictures. Palette pictures (colour type 3, 1 to 8 bits, interlaced or
// not) are read here so that their colour indexes stay as they are; every
// other kind is decoded to true colour by stb_image. Written as 8-bit palette
// pictures, the data compressed by stb_image_write's deflate. The stb code is
// compiled into this file alone, its functions static.
#include <array>
#include <cstdlib>
#include <cstring>

#include "kit/picture_formats.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// The same figure as kMaxHeight, the larger of the two side limits, so stb_image refuses no
// picture for its sides that check_size lets through.
#define STBI_MAX_DIMENSIONS 65535
#ifdef __EMSCRIPTEN__
#define STBI_NO_SIMD
#endif
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace twl::kit {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The inversions before and after cancel between calls, so passing the CRC of one piece as `crc`
// carries the sum on into the next piece. The callers here have type and data side by side and
// need one call.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t;
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Low bit first, with the polynomial in its reflected form; each entry is what eight
            // single-bit steps do to that byte, so the loop below takes a byte at a time.
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

struct Header {
    uint32_t width = 0, height = 0;
    uint8_t depth = 0, type = 0, interlace = 0;
};

// One pass of the picture: where its pixels go (Adam7 sets seven).
struct Pass {
    // Pixel (x, y) of a pass lands at (x0 + x * dx, y0 + y * dy) of the picture: in the second
    // Adam7 pass, {4, 0, 8, 8}, pixel (1, 0) goes to column 12.
    uint32_t x0, y0, dx, dy;
};
constexpr Pass kWhole[1] = {{0, 0, 1, 1}};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Picks whichever of left, above and above-left is nearest to a + b - c. Ties go to a, then b, and
// the order matters, since the writer of the file chose the same way. With a = 10, b = 20, c = 10
// the estimate is 20, so b wins.
uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the row filters of one pass in place: `rows` rows of a filter byte
// and `bytes` bytes. False for an unknown filter.
bool unfilter(uint8_t* data, size_t rows, size_t bytes, size_t step) {
    // The first row of a pass has nothing above it and reads zeros there, so passes must be
    // unfiltered in separate calls.
    const uint8_t* prior = nullptr;
    for (size_t y = 0; y < rows; ++y) {
        uint8_t* row = data + y * (bytes + 1);
        const uint8_t filter = row[0];
        uint8_t* p = row + 1;
        for (size_t i = 0; i < bytes; ++i) {
            // The neighbours must be restored bytes, not filtered ones: going left to right and
            // top to bottom in place ensures that. `step` is the distance back to the matching
            // byte of the pixel before; sums wrap at 256 through the casts.
            const int a = i >= step ? p[i - step] : 0, b = prior ? prior[i] : 0, c = prior && i >= step ? prior[i - step] : 0;
            switch (filter) {
                case 0: break;
                case 1: p[i] = uint8_t(p[i] + a); break;
                case 2: p[i] = uint8_t(p[i] + b); break;
                case 3: p[i] = uint8_t(p[i] + (a + b) / 2); break;
                case 4: p[i] = uint8_t(p[i] + paeth(a, b, c)); break;
                default: return false;
            }
        }
        prior = p;
    }
    return true;
}

// A palette picture: its chunks' data decompressed, unfiltered and unpacked.
Status decode_indexed(const Header& hd, const std::vector<uint8_t>& idat, Decoded& out) {
    const std::span<const Pass> passes = hd.interlace ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kWhole);
    // Pixels of a pass along one side, rounded up: size 10, start 4, step 8 gives 1. The
    // comparison keeps the unsigned subtraction from wrapping when the picture ends before the
    // pass begins.
    auto extent = [](uint32_t size, uint32_t start, uint32_t step) { return size > start ? (size - start + step - 1) / step : 0; };
    size_t expected = 0;
    for (const Pass& p : passes) {
        const size_t pw = extent(hd.width, p.x0, p.dx), ph = extent(hd.height, p.y0, p.dy);
        // A row is its filter byte and the packed pixels rounded up to whole bytes: 10 pixels of 4
        // bits take 5 + 1 bytes. An empty pass has no bytes at all, not even filter bytes.
        if (pw && ph) expected += ph * ((pw * hd.depth + 7) / 8 + 1);
    }
    std::vector<uint8_t> raw(expected);
    const int got = stbi_zlib_decode_buffer(reinterpret_cast<char*>(raw.data()), int(expected),
                                            reinterpret_cast<const char*>(idat.data()), int(idat.size()));
    // The buffer cannot grow, so data that is too long fails as well as data that is too short;
    // the passes below can then walk `raw` without further length checks.
    if (got != int(expected)) return Status::bad_format;
    out.pixels.assign(size_t(hd.width) * hd.height, 0);
    uint8_t* at = raw.data();
    for (const Pass& p : passes) {
        const size_t pw = extent(hd.width, p.x0, p.dx), ph = extent(hd.height, p.y0, p.dy);
        if (!pw || !ph) continue;
        const size_t bytes = (pw * hd.depth + 7) / 8;
        // Step 1, because a palette pixel is never more than one byte; for packed depths the
        // filter works on whole bytes.
        if (!unfilter(at, ph, bytes, 1)) return Status::bad_format;
        const int per_byte = 8 / hd.depth, mask = (1 << hd.depth) - 1;
        for (size_t y = 0; y < ph; ++y) {
            const uint8_t* row = at + y * (bytes + 1) + 1;
            uint8_t* dst = &out.pixels[(p.y0 + y * p.dy) * hd.width + p.x0];
            // The leftmost pixel sits in the highest bits. At depth 2, x = 5 is in byte 1, second
            // place: shift 8 - 2 * 2 = 4, mask 3.
            for (size_t x = 0; x < pw; ++x)
                dst[x * p.dx] = uint8_t(row[x / size_t(per_byte)] >> (8 - hd.depth * (int(x % size_t(per_byte)) + 1)) & mask);
        }
        at += ph * (bytes + 1);
    }
    return Status::ok;
}

void put_chunk(std::vector<uint8_t>& f, const char* type, const uint8_t* data, size_t n) {
    put_be32(f, uint32_t(n));
    // Kept as an index, not a pointer, because the inserts may move the vector's storage. The
    // length counts the data alone, while the CRC covers the type too, hence n + 4.
    const size_t start = f.size();
    f.insert(f.end(), type, type + 4);
    f.insert(f.end(), data, data + n);
    put_be32(f, crc32(&f[start], n + 4));
}

}  // namespace

bool is_png(std::span<const uint8_t> f) { return f.size() >= 8 && std::memcmp(f.data(), kSignature, 8) == 0; }

Status decode_png(std::span<const uint8_t> f, Decoded& out) {
    if (!is_png(f)) return Status::bad_format;
    Header hd;
    std::vector<uint8_t> idat;
    bool ended = false;
    // Walks the chunks after the signature up to IEND; a file that stops before it runs into the
    // length check and is refused.
    for (size_t at = 8; !ended;) {
        if (at + 12 > f.size()) return Status::bad_format;
        const uint32_t n = be32(&f[at]);
        // The 12 bytes are length, type and CRC. Subtracting from the size, which the check above
        // keeps from going below zero, avoids a sum that could wrap with a huge n.
        if (n > f.size() - at - 12) return Status::bad_format;
        const uint8_t* type = &f[at + 4];
        const uint8_t* data = type + 4;
        if (crc32(type, n + 4) != be32(data + n)) return Status::bad_format;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (n < 13) return Status::bad_format;
            hd = {be32(data), be32(data + 4), data[8], data[9], data[12]};
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            // Entries past 256 colours are ignored, and those not given stay 0.
            for (size_t i = 0; i < std::min<size_t>(n, 768); ++i) out.palette[i] = narrow(data[i]);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The IDAT chunks are one zlib stream cut at arbitrary points, so they are joined
            // before anything is decompressed.
            idat.insert(idat.end(), data, data + n);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            ended = true;
        }
        at += 12 + n;
    }
    // Comes before any pixel buffer is made. Without an IHDR the header is still all zeros and is
    // turned away here as bad_format.
    if (Status s = check_size(hd.width, hd.height); s != Status::ok) return s;
    out.width = int(hd.width), out.height = int(hd.height);
    if (hd.type == 3) {
        // decode_indexed divides by the depth and picks its passes by the interlace value, so both
        // must be settled first.
        if (!(hd.depth == 1 || hd.depth == 2 || hd.depth == 4 || hd.depth == 8) || hd.interlace > 1) return Status::bad_format;
        out.true_colour = false;
        return decode_indexed(hd, idat, out);
    }
    int w, h, channels;
    // stb_image parses the file again from its start. The 4 asks for red, green, blue and alpha
    // whatever the file holds, with alpha 255 where it has none.
    stbi_uc* rgba = stbi_load_from_memory(f.data(), int(f.size()), &w, &h, &channels, 4);
    if (!rgba) return Status::bad_format;
    out.true_colour = true;
    out.pixels.assign(rgba, rgba + size_t(w) * size_t(h) * 4);
    stbi_image_free(rgba);
    return Status::ok;
}

std::vector<uint8_t> encode_png(int width, int height, const uint8_t* pixels, const Palette& palette) {
    std::vector<uint8_t> f(kSignature, kSignature + 8);
    std::vector<uint8_t> head;
    put_be32(head, uint32_t(width)), put_be32(head, uint32_t(height));
    head.insert(head.end(), {8, 3, 0, 0, 0});  // 8 bits of palette indexes, not interlaced
    put_chunk(f, "IHDR", head.data(), head.size());
    std::array<uint8_t, 768> plte;
    // widen repeats the top bits below, so 63 becomes 255, and narrow gives back the same 6 bits
    // on loading.
    for (size_t i = 0; i < 768; ++i) plte[i] = widen(palette[i]);
    put_chunk(f, "PLTE", plte.data(), plte.size());
    const size_t w = size_t(width), h = size_t(height);
    std::vector<uint8_t> raw;
    raw.reserve(h * (w + 1));
    for (size_t y = 0; y < h; ++y) {
        // Filter bytes are part of the format even when unused; decode_indexed counts one for each
        // row.
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), pixels + y * w, pixels + y * w + w);
    }
    int packed_size = 0;
    unsigned char* packed = stbi_zlib_compress(raw.data(), int(raw.size()), &packed_size, 8);
    put_chunk(f, "IDAT", packed, size_t(packed_size));
    // The compressed buffer was allocated by stb_image_write and is released with its own macro,
    // after put_chunk has copied it.
    STBIW_FREE(packed);
    put_chunk(f, "IEND", nullptr, 0);
    return f;
}

}  // namespace twl::kit
