// The picture formats as bytes in memory: each decoder takes a whole file,
// each encoder gives one. Decoders check every length and offset against the
// file and the sizes against the limits below before they write a pixel.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include <tarnwell/kit/blend.hpp>
#include <tarnwell/kit/status.hpp>

#include "kit/bytes.h"

namespace twl::kit {

inline constexpr int kMaxWidth = 8191;  // width x 8 fits the sprite buffer's word
inline constexpr int kMaxHeight = 65535;
inline constexpr int64_t kMaxPixels = int64_t(1) << 24;

// A picture as its file holds it: colour indexes and a palette, or, for a
// true-colour picture, red, green, blue and alpha of each pixel.
struct Decoded {
    int width = 0, height = 0;
    bool true_colour = false;
    std::vector<uint8_t> pixels;  // width x height indexes, or 4 bytes a pixel
    Palette palette{};            // 0..63; colours a file does not give stay 0
};

// Status::ok when a picture of that size can be held, too_large when not,
// bad_format for a size below 1.
Status check_size(int64_t width, int64_t height);

// 8-bit file components from and to the palette's 6 bits.
inline uint8_t narrow(uint8_t c) { return uint8_t(c >> 2); }
inline uint8_t widen(uint8_t c) { return uint8_t((c & 63) << 2 | (c & 63) >> 4); }

bool is_bmp(std::span<const uint8_t> file);
bool is_pcx(std::span<const uint8_t> file);
bool is_png(std::span<const uint8_t> file);
Status decode_bmp(std::span<const uint8_t> file, Decoded& out);
Status decode_pcx(std::span<const uint8_t> file, Decoded& out);
Status decode_png(std::span<const uint8_t> file, Decoded& out);

// Files of 8-bit indexes with a 256-colour palette.
std::vector<uint8_t> encode_bmp(int width, int height, const uint8_t* pixels, const Palette& palette);
std::vector<uint8_t> encode_pcx(int width, int height, const uint8_t* pixels, const Palette& palette);
std::vector<uint8_t> encode_png(int width, int height, const uint8_t* pixels, const Palette& palette);

}  // namespace twl::kit
