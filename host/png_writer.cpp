/*
 * Turns 0xRRGGBB pixels into a PNG on a stream, through libpng where TWL_HAVE_LIBPNG is set and
 * otherwise by assembling the whole file in memory. Both variants write 8-bit RGB and flush the
 * stream, so a failed write is reported while the caller still holds it. The path overload opens
 * the file, calls whichever stream overload was built and closes the file again.
 */
#include "host/png_writer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/output_file.h"

#if TWL_HAVE_LIBPNG
#include <png.h>
#endif

namespace host {

#if TWL_HAVE_LIBPNG

namespace {

// libpng reports a failed write by a long jump back into this function, so
// it holds nothing with a destructor: the row buffer is the caller's.
bool write_rows(png_structp png, png_infop info, std::FILE* f, const uint32_t* rgb, int width, int height,
                uint8_t* row) {
    // A libpng error in a call below comes back here with a nonzero value, whichever row it had
    // reached.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = rgb[size_t(y) * width + x];
            row[x * 3] = uint8_t(p >> 16);
            row[x * 3 + 1] = uint8_t(p >> 8);
            row[x * 3 + 2] = uint8_t(p);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool write_png(std::FILE* f, const uint32_t* rgb, int width, int height) {
    std::vector<uint8_t> row(size_t(width) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = png && info && write_rows(png, info, f, rgb, width, height, row.data());
    png_destroy_write_struct(&png, &info);
    return ok && std::fflush(f) == 0;
}

#else

// Without libpng (the browser build): the image data in stored, uncompressed
// deflate blocks, which every PNG reader takes.
namespace {

// Works bit by bit: 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
// polynomial is applied only for a set bit.
uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    while (n--) {
        crc ^= *p++;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// The length counts the data alone while the checksum also covers the four type letters, so start
// is taken after the length is written.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

bool write_png(std::FILE* f, const uint32_t* rgb, int width, int height) {
    std::vector<uint8_t> raw;  // each row: filter type 0, then R G B per pixel
    raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            uint32_t p = rgb[size_t(y) * width + x];
            raw.insert(raw.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    // A stored block holds at most 65535 bytes: 70000 bytes make one of 65535 and a final one of
    // 4465, whose header is 01 71 11 8E EE (last flag, length low byte first, then its
    // complement). The at == 0 test gives even empty data one block.
    for (size_t at = 0; at < raw.size() || at == 0;) {
        size_t n = std::min<size_t>(raw.size() - at, 65535);
        bool last = at + n == raw.size();
        z.insert(z.end(), {uint8_t(last), uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
        if (last) break;
    }
    uint32_t a = 1, b = 0;  // Adler-32 of the uncompressed data
    // Reducing at each byte keeps both sums below 65521, so b fits the upper half of the stored
    // word.
    for (uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
    put32(z, b << 16 | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, uint32_t(width));
    put32(ihdr, uint32_t(height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return std::fwrite(out.data(), 1, out.size(), f) == out.size() && std::fflush(f) == 0;
}

#endif

bool write_png(const std::string& path, const uint32_t* rgb, int width, int height) {
    std::FILE* f = output_stream(open_output(path));
    if (!f) return false;
    const bool ok = write_png(f, rgb, width, height);
    // close_output comes first so that the file is closed even when writing failed.
    return close_output(f) && ok;
}

}  // namespace host
