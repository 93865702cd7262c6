// Pictures of any size through sprite buffers: every format round-trips,
// agrees with ImageMagick's reading, and reads what ImageMagick writes.
#include <gtest/gtest.h>

#include <tarnwell/kit/files.hpp>
#include <tarnwell/kit/pictures.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "commands.h"
#include "fixture.h"

using twl::PictureFormat;
using twl::Status;

namespace {

struct KitPicturesTest : DriveTest {
    // Quoted for the shell, since the result is pasted into command lines, sometimes right behind
    // a format prefix such as rgb: with no space.
    std::string host(const std::string& name) const { return "'" + (drive.path / name).string() + "'"; }
    std::vector<uint8_t> read_host(const std::string& name) const {
        const std::string s = drive.read(name);
        return {s.begin(), s.end()};
    }
    // Components that differ between ImageMagick's reading of a file (in 8
    // bits, divided by 4) and the colours of a picture; -1 when the sizes do.
    int magick_differences(const std::string& name, const twl::Picture& pic) const;
};

// 256 different colours, and pixels that use all of them.
twl::Palette all_colours() {
    twl::Palette p;
    // Red holds the low 6 bits of c. Green holds the top 2 in steps of 16, and c % 7 is too small
    // to reach the next step, so no two colours are equal. Colour 200 is 8, 3 * 16 + 4 = 52, 63 -
    // 40 = 23.
    for (int c = 0; c < 256; ++c) p[size_t(3 * c)] = uint8_t(c & 63), p[size_t(3 * c + 1)] = uint8_t((c >> 6) * 16 + c % 7), p[size_t(3 * c + 2)] = uint8_t(63 - c / 5);
    return p;
}

twl::Picture test_picture(int w, int h) {
    twl::Picture p;
    p.width = w, p.height = h;
    p.sprite.resize(size_t(w * h) + 4);
    // The sprite header is two 16-bit numbers, low byte first: the width in bits and the height in
    // rows. A width of 321 is 2,568 bits, stored as 8, 10.
    p.sprite[0] = uint8_t(w * 8), p.sprite[1] = uint8_t(w * 8 >> 8), p.sprite[2] = uint8_t(h), p.sprite[3] = uint8_t(h >> 8);
    for (int i = 0; i < w * h; ++i) p.pixels()[i] = uint8_t(i * 31 / 7 + i / 320);
    p.palette = all_colours();
    return p;
}


using twl_testing::have_imagemagick;
std::string run(const std::string& cmd) { return twl_testing::command_output(cmd); }

int KitPicturesTest::magick_differences(const std::string& name, const twl::Picture& pic) const {
    if (run("identify -format '%w %h' " + host(name)) != std::to_string(pic.width) + " " + std::to_string(pic.height)) return -1;
    // Turns the file into bare 8-bit red, green and blue, without header or padding. OUT.RGB is
    // overwritten on each call.
    if (std::system(("convert " + host(name) + " -depth 8 rgb:" + host("OUT.RGB")).c_str()) != 0) return -1;
    const std::vector<uint8_t> rgb = read_host("OUT.RGB");
    // The loop below indexes three bytes for each pixel, so any other length has to be turned away
    // first.
    if (rgb.size() != size_t(3 * pic.width * pic.height)) return -1;
    int wrong = 0;
    // Shifting right by 2 accepts either way of widening 6 bits to 8: full brightness may come
    // back as 252 or 255, and both give 63. Each wrong component counts, so one pixel can add up
    // to 3.
    for (int i = 0; i < pic.width * pic.height; ++i)
        for (int k = 0; k < 3; ++k) wrong += (rgb[size_t(3 * i + k)] >> 2) != pic.palette[size_t(3 * pic.pixels()[i] + k)];
    return wrong;
}

// How many pixels of `got` show another colour than the same pixel of `want`.
int colour_differences(const twl::Picture& want, const twl::Picture& got) {
    // Compares colours through each picture's own palette, because a loaded file may number the
    // same colours differently. Callers check first that the sizes agree, since got is read over
    // the whole area of want.
    int wrong = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            for (int k = 0; k < 3; ++k) wrong += want.palette[size_t(3 * want.at(x, y) + k)] != got.palette[size_t(3 * got.at(x, y) + k)];
    return wrong;
}

struct Size {
    int w, h;
};
// Widths of 1, 321 and 3 make BMP rows end in padding, while 320 needs none. 321 and 301 don't fit
// in one byte, so the high bytes of the sizes are tested as well.
constexpr Size kSizes[] = {{1, 1}, {321, 7}, {320, 200}, {3, 301}};
struct Format {
    PictureFormat format;
    const char* ext;
};
constexpr Format kFormats[] = {{PictureFormat::bmp, "BMP"}, {PictureFormat::pcx, "PCX"}, {PictureFormat::png, "PNG"}};

TEST_F(KitPicturesTest, EveryFormatRoundTripsAndImageMagickReadsTheSame) {
    // Asked once, before the loops. The round trips run either way, and the skip at the end only
    // reports that the comparison was left out.
    const bool magick = have_imagemagick();
    for (const Size& size : kSizes)
        for (const Format& f : kFormats) {
            // The four widths differ, so width and extension are enough to keep the names apart
            // and within 8.3.
            const std::string name = "P" + std::to_string(size.w) + "." + f.ext;
            SCOPED_TRACE(name);
            const twl::Picture pic = test_picture(size.w, size.h);
            ASSERT_EQ(twl::save_picture(name, pic, f.format), Status::ok);
            twl::Picture back;
            // Loading is given no format, unlike saving.
            ASSERT_EQ(twl::load_picture(name, back), Status::ok);
            EXPECT_EQ(back.width, size.w);
            EXPECT_EQ(back.height, size.h);
            EXPECT_EQ(back.sprite, pic.sprite);  // the indexes themselves, header included
            EXPECT_EQ(back.palette, pic.palette);
            if (magick) {
                EXPECT_EQ(magick_differences(name, pic), 0);
            }
        }
    if (!magick) GTEST_SKIP() << "ImageMagick (convert, identify) not installed: round trips only";
}

TEST_F(KitPicturesTest, PicturesImageMagickWritesLoad) {
    if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick (convert, identify) not installed";
    // With 37 pixels to a row, BMP has to pad both at 8 bits (37 to 40 bytes) and at 24 bits (111
    // to 112).
    const twl::Picture pic = test_picture(37, 23);
    ASSERT_EQ(twl::save_picture("SRC.PNG", pic, PictureFormat::png), Status::ok);
    struct Case {
        const char* name;
        const char* options;
    };
    for (const Case& c : {Case{"PAL.BMP", "-type Palette -compress None BMP3:"}, Case{"RLE.BMP", "-type Palette -compress RLE BMP3:"},
                          Case{"TRUE.BMP", "-type TrueColor BMP3:"}, Case{"V5.BMP", "-type TrueColorAlpha BMP:"},
                          Case{"PAL.PCX", "-type Palette PCX:"}, Case{"TRUE.PCX", "-type TrueColor PCX:"},
                          Case{"PAL.PNG", "PNG8:"}, Case{"LACED.PNG", "-interlace PNG PNG8:"}, Case{"RGB.PNG", "PNG24:"},
                          Case{"RGBA.PNG", "PNG32:"}, Case{"DEEP.PNG", "-depth 16 PNG48:"}}) {
        SCOPED_TRACE(c.name);
        // Each options string ends in a format prefix such as BMP3:, so the file name follows it
        // directly.
        ASSERT_EQ(std::system(("convert " + host("SRC.PNG") + " " + c.options + host(c.name)).c_str()), 0);
        twl::Picture got;
        ASSERT_EQ(twl::load_picture(c.name, got), Status::ok);
        ASSERT_EQ(got.width, 37);
        ASSERT_EQ(got.height, 23);
        // Compared with the picture we started from, and then with ImageMagick's reading of the
        // same file. Indexes aren't compared, as the conversion may reorder the palette.
        EXPECT_EQ(colour_differences(pic, got), 0);
        EXPECT_EQ(magick_differences(c.name, got), 0);
    }
    // Few colours at low depths: PNG of 2 and 4 bits (4 interlaced), BMP of 4 and 1.
    twl::Picture few = test_picture(19, 5);
    // Three colours fit in 2 bits. Rows of 19 pixels then end inside a byte: 38 bits in 5 bytes at
    // 2 bits, 19 bits in 3 bytes at 1 bit.
    for (int i = 0; i < 19 * 5; ++i) few.pixels()[i] = uint8_t(i % 3);
    ASSERT_EQ(twl::save_picture("FEW.PNG", few, PictureFormat::png), Status::ok);
    for (const char* opt : {"-define png:bit-depth=2 -define png:color-type=3 PNG:",
                            "-define png:bit-depth=4 -define png:color-type=3 -interlace PNG PNG:",
                            "-colors 3 -compress None BMP3:", "-monochrome -compress None BMP3:"}) {
        SCOPED_TRACE(opt);
        ASSERT_EQ(std::system(("convert " + host("FEW.PNG") + " " + opt + host("FEWOUT")).c_str()), 0);
        twl::Picture got;
        // FEWOUT has no extension, so the loader has to tell PNG from BMP by the content.
        ASSERT_EQ(twl::load_picture("FEWOUT", got), Status::ok);
        // Only ImageMagick's reading serves as the reference here, because -monochrome changes the
        // colours of the source.
        EXPECT_EQ(magick_differences("FEWOUT", got), 0);
    }
}

TEST_F(KitPicturesTest, TrueColourGetsItsOwnPaletteOrAGivenOne) {
    // Three colours and clear pixels, as RGBA from ImageMagick's own drawing.
    if (!have_imagemagick()) GTEST_SKIP() << "ImageMagick (convert, identify) not installed";
    ASSERT_EQ(std::system(("convert -size 4x2 xc:none -fill '#FF0000' -draw 'point 0,0' -fill '#00FF00' -draw 'point 1,0' "
                           "-fill '#0000FF' -draw 'point 2,1' -fill '#FF0000' -draw 'point 3,1' PNG32:" + host("A.PNG")).c_str()), 0);
    twl::Picture p;
    ASSERT_EQ(twl::load_picture("A.PNG", p), Status::ok);
    // Index 0 is kept for clear pixels and the colours are numbered from 1 as they first appear,
    // row by row: red 1, green 2, and blue 3 in the second row, where red is 1 again.
    EXPECT_EQ(std::vector<uint8_t>(p.pixels(), p.pixels() + 8), (std::vector<uint8_t>{1, 2, 0, 0, 0, 0, 3, 1}));
    EXPECT_EQ(std::vector<uint8_t>(p.palette.begin(), p.palette.begin() + 12), (std::vector<uint8_t>{0, 0, 0, 63, 0, 0, 0, 63, 0, 0, 0, 63}));

    // 32 reds across, 32 greens down: 1,024 colours, still as many in 6 bits.
    ASSERT_EQ(std::system(("convert -size 32x32 xc:black -channel R -fx 'i/w' -channel G -fx 'j/h' +channel PNG24:" + host("MANY.PNG")).c_str()), 0);
    EXPECT_EQ(twl::load_picture("MANY.PNG", p), Status::too_many_colours);
    const twl::Palette onto = all_colours();
    // The same file loads once a palette is given, since its colours are matched to that palette
    // and need no entries of their own. The palette itself must come back unchanged.
    ASSERT_EQ(twl::load_picture("MANY.PNG", p, onto), Status::ok);
    EXPECT_EQ(p.palette, onto);
    for (int x = 0; x < 32; x += 3) EXPECT_NE(p.at(x, 5), 0) << x;  // colour 0 only for clear pixels
}

TEST_F(KitPicturesTest, MappingKeepsColourZeroAndTakesTheNearestOfTheRest) {
    twl::Picture p = test_picture(16, 16);
    twl::Palette onto{};
    for (int c = 0; c < 256; ++c) onto[size_t(3 * c)] = onto[size_t(3 * c + 1)] = onto[size_t(3 * c + 2)] = uint8_t(c / 4);  // greys, four of each
    // A copy, because map_colours changes both the pixels and the palette in place.
    const twl::Picture before = p;
    twl::map_colours(p, onto);
    EXPECT_EQ(p.palette, onto);
    for (int i = 0; i < 256; ++i) {
        const uint8_t was = before.pixels()[i];
        // What stays is the index, not the colour: entry 0 was blue (0, 0, 63) and is black in the
        // new palette, yet its pixels remain 0.
        if (was == 0) {
            EXPECT_EQ(p.pixels()[i], 0);
            continue;
        }
        const uint8_t* c = &before.palette[size_t(3 * was)];
        // The nearest grey; of four equal entries the first, never colour 0.
        int best = 1, least = 1 << 30;
        for (int k = 1; k < 256; ++k) {
            const int g = onto[size_t(3 * k)], d = (c[0] - g) * (c[0] - g) + (c[1] - g) * (c[1] - g) + (c[2] - g) * (c[2] - g);
            if (d < least) least = d, best = k;
        }
        EXPECT_EQ(p.pixels()[i], best) << "colour " << int(was);
    }
}

TEST_F(KitPicturesTest, SheetsCutIntoFramesThatThePutsDraw) {
    const twl::Picture sheet = test_picture(70, 33);  // 4 x 2 frames of 16 x 16, the rest left out
    std::vector<twl::Sprite> frames;
    ASSERT_EQ(twl::cut_frames(sheet, 16, 16, frames), Status::ok);
    ASSERT_EQ(frames.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        const twl::Sprite& f = frames[size_t(k)];
        ASSERT_EQ(f.size(), 16u * 16 + 4);
        EXPECT_EQ(f[0] | f[1] << 8, 128);
        EXPECT_EQ(f[2] | f[3] << 8, 16);
        // Frames run left to right and then down: frame 5 is column 1 of row 1, so its first pixel
        // is the sheet's (16, 16).
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(f[size_t(4 + 16 * y + x)], sheet.at(16 * (k % 4) + x, 16 * (k / 4) + y)) << k;
    }
    // A frame put and taken back with the routines is the same buffer.
    ASSERT_EQ(TWLinit(1, 0), 0);
    TWLsetopaqueput();
    TWLput(1, 100, 50, frames[5].data());
    // Sized beforehand, because TWLget receives only a bare pointer. Both corners are included:
    // 100 to 115 and 50 to 65 make 16 by 16, and with the header 260 bytes.
    twl::Sprite back(frames[5].size());
    TWLget(1, 100, 50, 115, 65, back.data());
    EXPECT_EQ(back, frames[5]);
    TWLclose();
    // A frame needs at least one pixel each way and may not exceed the sheet: 71 is one more than
    // its width, 34 one more than its height.
    for (Size bad : {Size{0, 16}, Size{16, 0}, Size{71, 1}, Size{1, 34}}) EXPECT_EQ(twl::cut_frames(sheet, bad.w, bad.h, frames), Status::bad_argument);
}

TEST_F(KitPicturesTest, WhatIsNoPictureIsTold) {
    const twl::Picture pic = test_picture(9, 9);
    ASSERT_EQ(twl::save_picture("GOOD.PNG", pic, PictureFormat::png), Status::ok);
    ASSERT_EQ(twl::save_picture("GOOD.BMP", pic, PictureFormat::bmp), Status::ok);
    ASSERT_EQ(twl::save_picture("GOOD.PCX", pic, PictureFormat::pcx), Status::ok);
    const std::vector<uint8_t> png = read_host("GOOD.PNG"), bmp = read_host("GOOD.BMP"), pcx = read_host("GOOD.PCX");
    // Takes the file by value, so the good one stays intact for the next case. It overwrites in
    // place and never lengthens, so the patch has to fit within the file.
    auto changed = [](std::vector<uint8_t> v, size_t at, std::vector<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), v.begin() + std::ptrdiff_t(at));
        return v;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        Status result;
    };
    // Most cases damage one field of a good file. PNG stores numbers high byte first and BMP and
    // PCX low byte first, so 9000 is 0x23, 0x28 in one and 0x28, 0x23 in the other. The PNG
    // answers bad_format where the BMP answers too_large, as its checksum fails first. PCX stores
    // the last column and row, so 0 and 59,999 mean 1 by 60,000. Its palette takes 769 bytes: a
    // marker and 768 components.
    const Case cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o'}, Status::bad_format},
        {"empty", {}, Status::bad_format},
        {"PNG cut short", std::vector<uint8_t>(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2)), Status::bad_format},
        {"PNG with a bad checksum", changed(png, 20, {0xFF}), Status::bad_format},
        {"PNG 9000 wide", changed(png, 16, {0, 0, 0x23, 0x28}), Status::bad_format},  // the checksum no longer fits
        {"BMP 9000 wide", changed(bmp, 18, {0x28, 0x23}), Status::too_large},
        {"BMP 2000 x 10000", changed(changed(bmp, 18, {0xD0, 0x07}), 22, {0x10, 0x27}), Status::too_large},
        {"BMP 0 wide", changed(bmp, 18, {0, 0}), Status::bad_format},
        {"BMP of 2 bits", changed(bmp, 28, {2}), Status::unsupported},
        {"BMP in RLE4", changed(changed(bmp, 28, {4}), 30, {2}), Status::unsupported},
        {"BMP pixels cut short", std::vector<uint8_t>(bmp.begin(), bmp.end() - 10), Status::bad_format},
        {"PCX of 4 planes", changed(pcx, 65, {4}), Status::unsupported},
        // 1 x 60,000 pixels in lines of 65,535 bytes: 3.9 GB of lines.
        {"PCX lines far longer than the width", changed(changed(changed(pcx, 8, {0, 0}), 10, {0x5F, 0xEA}), 66, {0xFF, 0xFF}),
         Status::bad_format},
        {"PCX without its palette", std::vector<uint8_t>(pcx.begin(), pcx.end() - 769), Status::bad_format},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(twl::write_file("BAD.PIC", c.file), Status::ok);
        twl::Picture p;
        // Set to a value no failed load may leave behind, so that the 0 expected below proves the
        // picture was reset.
        p.width = 5;
        EXPECT_EQ(twl::load_picture("BAD.PIC", p), c.result);
        EXPECT_EQ(p.width, 0);  // nothing half-loaded
        EXPECT_TRUE(p.sprite.empty());
    }
    twl::Picture p;
    EXPECT_EQ(twl::load_picture("NONE.PNG", p), Status::not_found);
    // The header promises 1 by 2 pixels, which takes 4 + 2 = 6 bytes, but the buffer has 5. Saving
    // has to compare the two before it reads any pixels.
    EXPECT_EQ(twl::save_picture("X.PNG", std::vector<uint8_t>{8, 0, 2, 0, 1}, pic.palette, PictureFormat::png), Status::bad_argument);
}

}  // namespace
