// Pictures of any size: the loaders and savers around the three formats,
// true colour turned into colour indexes, palettes matched, sheets cut.
#include <tarnwell/kit/pictures.hpp>

#include <algorithm>
#include <cstring>

#include "kit/dos_io.h"
#include "kit/nearest.h"
#include "kit/picture_formats.h"

namespace twl {

namespace kit {

// The sides are checked before the product, so the multiplication cannot overflow even for sizes
// straight from a file. 8191 x 2048 is 16775168 pixels and passes; 8191 x 2049 is over 1 << 24 and
// does not.
Status check_size(int64_t width, int64_t height) {
    if (width < 1 || height < 1) return Status::bad_format;
    if (width > kMaxWidth || height > kMaxHeight || width * height > kMaxPixels) return Status::too_large;
    return Status::ok;
}

namespace {

// A sprite buffer of width x height pixels, the header filled in.
Sprite sprite_of(int width, int height) {
    Sprite s(size_t(width) * size_t(height) + 4);
    // The header holds the width times 8 and the plain height, both low byte first: 320 x 200
    // gives 0, 10, 200, 0. kMaxWidth keeps the product within 16 bits.
    const uint32_t w8 = uint32_t(width) * 8;
    s[0] = uint8_t(w8), s[1] = uint8_t(w8 >> 8), s[2] = uint8_t(height), s[3] = uint8_t(height >> 8);
    return s;
}

// True colour as indexes: onto the given palette, or into a palette of the
// picture's own colours. Alpha below 128 is colour 0.
Status index_colours(const Decoded& d, const Palette* onto, Picture& out) {
    const size_t n = size_t(d.width) * size_t(d.height);
    uint8_t* dst = out.pixels();
    if (onto) {
        Nearest nearest(*onto, true);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = &d.pixels[4 * i];
            dst[i] = p[3] < 128 ? 0 : nearest.find(narrow(p[0]), narrow(p[1]), narrow(p[2]));
        }
        out.palette = *onto;
        return Status::ok;
    }
    bool clear = false;
    // This must be known before the first colour gets its index, or an opaque colour could take 0
    // and be mixed up with the clear pixels.
    for (size_t i = 0; i < n && !clear; ++i) clear = d.pixels[4 * i + 3] < 128;
    // One entry for each possible 6-bit triple, 18 bits in all; -1 marks a colour not met yet.
    std::vector<int16_t> index(1 << 18, -1);
    int used = clear ? 1 : 0;  // colour 0 kept for the clear pixels, black
    out.palette.fill(0);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &d.pixels[4 * i];
        if (p[3] < 128) {
            dst[i] = 0;
            continue;
        }
        const uint8_t r = narrow(p[0]), g = narrow(p[1]), b = narrow(p[2]);
        // A reference, so the index given below is remembered for later pixels. Colours are
        // compared after narrowing: components 200 and 203 both become 50 and share an entry.
        int16_t& k = index[size_t(r << 12 | g << 6 | b)];
        if (k < 0) {
            // Reached at the 257th colour, or at the 256th opaque one when clear pixels hold index
            // 0.
            if (used == 256) return Status::too_many_colours;
            k = int16_t(used++);
            out.palette[size_t(3 * k)] = r, out.palette[size_t(3 * k + 1)] = g, out.palette[size_t(3 * k + 2)] = b;
        }
        dst[i] = uint8_t(k);
    }
    return Status::ok;
}

Status load(std::string_view name, Picture& out, const Palette* onto) {
    // Emptied first and filled only at the end, so a failed load leaves an empty picture, not the
    // old one or a half-made one.
    out = Picture{};
    std::vector<uint8_t> file;
    if (Status s = kit::guarded([&] { return kit::read_whole(name, file); }); s != Status::ok) return s;
    Decoded d;
    // The content decides the format; the name's extension plays no part.
    Status s = is_png(file) ? decode_png(file, d) : is_bmp(file) ? decode_bmp(file, d) : is_pcx(file) ? decode_pcx(file, d) : Status::bad_format;
    if (s != Status::ok) return s;
    Picture p;
    p.width = d.width, p.height = d.height;
    p.sprite = sprite_of(d.width, d.height);
    if (d.true_colour) {
        if (Status t = index_colours(d, onto, p); t != Status::ok) return t;
    } else {
        std::copy(d.pixels.begin(), d.pixels.end(), p.pixels());
        p.palette = d.palette;
        // Indexed pictures are matched through their palette here; true colour has already been
        // matched pixel by pixel in index_colours.
        if (onto) map_colours(p, *onto);
    }
    out = std::move(p);
    return Status::ok;
}

}  // namespace

}  // namespace kit

Status load_picture(std::string_view name, Picture& out) { return kit::load(name, out, nullptr); }

Status load_picture(std::string_view name, Picture& out, const Palette& onto) { return kit::load(name, out, &onto); }

Status save_picture(std::string_view name, std::span<const uint8_t> sprite, const Palette& palette, PictureFormat format) {
    if (sprite.size() < 4) return Status::bad_argument;
    // Reads back what sprite_of writes: a first word of 2560 is a width of 320.
    const int w = int(kit::le16(&sprite[0]) >> 3), h = int(kit::le16(&sprite[2]));
    // The buffer may be longer than the picture but not shorter, since the encoders read width x
    // height bytes without a length of their own.
    if (kit::check_size(w, h) != Status::ok || sprite.size() < size_t(w) * size_t(h) + 4) return Status::bad_argument;
    const uint8_t* pixels = sprite.data() + 4;
    const std::vector<uint8_t> file = format == PictureFormat::bmp   ? kit::encode_bmp(w, h, pixels, palette)
                                      : format == PictureFormat::pcx ? kit::encode_pcx(w, h, pixels, palette)
                                                                     : kit::encode_png(w, h, pixels, palette);
    return kit::guarded([&] { return kit::write_whole(name, file); });
}

Status save_picture(std::string_view name, const Picture& picture, PictureFormat format) {
    return save_picture(name, picture.sprite, picture.palette, format);
}

void map_colours(Picture& picture, const Palette& onto) {
    kit::Nearest nearest(onto, true);
    // Matching goes by colour index, so the search runs 255 times however large the picture is.
    // Index 0 maps to itself, which keeps clear pixels clear whatever the new palette has there.
    std::array<uint8_t, 256> to;
    to[0] = 0;
    for (int c = 1; c < 256; ++c)
        to[size_t(c)] = nearest.find(picture.palette[size_t(3 * c)] & 63, picture.palette[size_t(3 * c + 1)] & 63,
                                     picture.palette[size_t(3 * c + 2)] & 63);
    uint8_t* p = picture.pixels();
    for (size_t i = 0, n = size_t(picture.width) * size_t(picture.height); i < n; ++i) p[i] = to[p[i]];
    // Replaced last, as the table above is built from the old palette.
    picture.palette = onto;
}

// Frames come out row by row, left to right, and strips too narrow for a whole frame are left out:
// a 100 x 50 sheet cut into 32 x 16 gives 3 x 3 frames, without the last 4 columns and 2 rows.
Status cut_frames(const Picture& sheet, int frame_width, int frame_height, std::vector<Sprite>& frames) {
    frames.clear();
    // Sizes of at least 1 keep the loops moving. On a refusal `frames` is already empty.
    if (frame_width < 1 || frame_height < 1 || frame_width > sheet.width || frame_height > sheet.height)
        return Status::bad_argument;
    for (int top = 0; top + frame_height <= sheet.height; top += frame_height)
        for (int left = 0; left + frame_width <= sheet.width; left += frame_width) {
            Sprite s = kit::sprite_of(frame_width, frame_height);
            // Copied a row at a time because the sheet's rows are longer than the frame's; the 4
            // skips the sprite header.
            for (int y = 0; y < frame_height; ++y)
                std::memcpy(s.data() + 4 + size_t(y) * size_t(frame_width), sheet.pixels() + size_t(top + y) * size_t(sheet.width) + size_t(left),
                            size_t(frame_width));
            frames.push_back(std::move(s));
        }
    return Status::ok;
}

}  // namespace twl
