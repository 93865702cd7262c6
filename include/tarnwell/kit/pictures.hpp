// Pictures of any size in BMP, PCX and PNG files, as sprite buffers in the
// TWLget form (width x 8 and height as 16-bit words, then the pixels row by
// row), with their palettes; sheets cut into frames; pictures mapped onto a
// palette.
//
//   twl::Picture sheet;
//   if (twl::load_picture("SHIPS.PNG", sheet) != twl::Status::ok) return;
//   TWLsetpal(sheet.palette.data());
//   std::vector<twl::Sprite> ships;
//   twl::cut_frames(sheet, 32, 32, ships);      // 32 x 32 frames, row by row
//   TWLput(1, x, y, ships[frame].data());
//
// Reading: BMP of 1, 4 or 8 bits per pixel (uncompressed or RLE8) and of 16,
// 24 or 32 bits (with bit fields or not), top-down or bottom-up; PCX of 8 bits in one plane (the
// 256-colour palette at the end) or 24 bits in three; PNG of every kind.
// Pictures with a palette keep their colour indexes. Pictures without one
// (true colour) get a palette of their own colours when they have at most
// 256 (Status::too_many_colours otherwise), in the order met, colour 0 being
// kept for transparent pixels (alpha below 128) if there are any; or are
// mapped onto a palette given to the loader. File components of 8 bits
// become palette components of 6 (divided by 4); writing spreads 0..63 over
// 0..255 (63 is 255), so a picture saved and loaded again is unchanged.
// Width 1 to 8,191 (the sprite buffer's width word), height 1 to 65,535, at
// most 16,777,216 pixels. TWLput draws the first 255 rows of a taller
// sprite (it reads the height's low byte); TWLfput draws them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <tarnwell/kit/blend.hpp>
#include <tarnwell/kit/status.hpp>

namespace twl {

// A sprite buffer in the TWLget form.
using Sprite = std::vector<uint8_t>;

struct Picture {
    int width = 0, height = 0;
    Sprite sprite;       // TWLget form: 4 header bytes, then width x height pixels
    Palette palette{};   // components 0..63

    uint8_t* pixels() { return sprite.data() + 4; }
    const uint8_t* pixels() const { return sprite.data() + 4; }
    uint8_t at(int x, int y) const { return pixels()[size_t(y) * size_t(width) + size_t(x)]; }
};

enum class PictureFormat : uint8_t { bmp, pcx, png };

// A picture file of any of the three formats, told apart by its first bytes.
// Status::bad_format for none of them or a damaged file, unsupported for a
// kind not read (a BMP in RLE4, a 16-colour PCX), too_large
// past the sizes above.
Status load_picture(std::string_view name, Picture& out);
// The same, its colours then mapped onto `onto` (map_colours), which
// becomes its palette; a true-colour picture of any number of colours loads.
Status load_picture(std::string_view name, Picture& out, const Palette& onto);

// A sprite buffer (TWLget form, at least width x height + 4 bytes) and a
// palette as a picture file, replacing the file safely.
Status save_picture(std::string_view name, std::span<const uint8_t> sprite, const Palette& palette, PictureFormat format);
Status save_picture(std::string_view name, const Picture& picture, PictureFormat format);

// A picture's colours mapped onto `onto`, which becomes its palette: colour
// 0 stays 0 (the transparent colour of the puts), every other colour becomes
// the nearest of colours 1 to 255 of `onto` (as nearest_colour finds it).
void map_colours(Picture& picture, const Palette& onto);

// The frames of a sheet of equal frames, left to right and then top to
// bottom, as sprite buffers; a part narrower or lower than a frame at the
// right or bottom edge is left out. Status::bad_argument for a frame size
// below 1 or beyond the sheet.
Status cut_frames(const Picture& sheet, int frame_width, int frame_height, std::vector<Sprite>& frames);

}  // namespace twl
