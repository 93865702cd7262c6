// Font files and the built-in font image.
#include <gtest/gtest.h>

#include <tarnwell/kit/files.hpp>
#include <tarnwell/kit/fonts.hpp>

#include <cstring>
#include <memory>

#include "fixture.h"
#include "pc/rom_font.h"
#include "temp_dir.h"

using twl::Status;

namespace {

struct KitFontsTest : DriveTest {
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and can't be used
    // in a constructor.
    KitFontsTest() { EXPECT_EQ(TWLinit(1, 0), 0); }
    ~KitFontsTest() override { TWLclose(); }

};

// A font unlike the built-in one in every part: glyphs, widths and height.
twl::Font odd_font() {
    twl::Font f;
    for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t(i * 37 + 11);
    // Byte 2304, the last one, is the height; the formula would have given it 11. Before it lie
    // 256 glyphs of 8 bytes and, from 2048, 256 widths.
    f[2304] = 5;
    return f;
}

TEST_F(KitFontsTest, ASavedFontLoadsBackEqual) {
    const twl::Font font = odd_font();
    TWLsetfont(font.data());
    ASSERT_EQ(twl::save_font("ODD.FNT"), Status::ok);
    EXPECT_EQ(drive.read("ODD.FNT"), std::string(reinterpret_cast<const char*>(font.data()), font.size()));
    TWLresetfont();
    // Without this check the load below could pass simply because the saved font was still set.
    ASSERT_NE(twl::current_font(), font);
    ASSERT_EQ(twl::load_font("odd.fnt"), Status::ok);
    EXPECT_EQ(twl::current_font(), font);
    // What is drawn is what the font says: glyph 'A' row 0 is font[8 * 65].
    TWLclearlayer(1);
    TWLprint(1, "A", 0, 0, 15);
    // Bit 7 is the leftmost pixel. Byte 520 is (520 * 37 + 11) % 256 = 51, or 00110011, so pixels
    // 2, 3, 6 and 7 are lit.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(TWLpoint(1, k, 0) != 0, ((font[8 * 'A'] >> (7 - k)) & 1) != 0) << k;
}

TEST_F(KitFontsTest, TheBuiltInFontIsTheResetOne) {
    TWLsetfont(odd_font().data());
    TWLresetfont();
    const twl::Font builtin = twl::builtin_font();
    EXPECT_EQ(builtin, twl::current_font());
    EXPECT_EQ(std::memcmp(builtin.data() + 8 * 'A', pc::kRomFont8x8['A'], 8), 0);
    EXPECT_EQ(builtin[2048 + 200], 8);
    EXPECT_EQ(builtin[2304], 8);
}

TEST_F(KitFontsTest, WhatIsNoFontLeavesTheCurrentOne) {
    const twl::Font before = twl::current_font();
    // Has the right size of 2,305 bytes and only a bad height, so size alone can't be the reason
    // to refuse it. The next two are one byte short and one byte long.
    twl::Font zero_height = odd_font();
    zero_height[2304] = 0;
    struct Case { const char* name; std::string content; Status result; };
    for (const Case& c : {Case{"SHORT.FNT", std::string(2304, 'x'), Status::bad_format},
                          Case{"LONG.FNT", std::string(2306, '\x04'), Status::bad_format},
                          Case{"ZERO.FNT", std::string(reinterpret_cast<const char*>(zero_height.data()), 2305), Status::bad_format},
                          Case{"MISSING.FNT", "", Status::not_found}}) {
        SCOPED_TRACE(c.name);
        if (c.result != Status::not_found) drive.write(c.name, c.content);
        EXPECT_EQ(twl::load_font(c.name), c.result);
        // The font is checked again after each failure, so a load that had replaced part of it
        // would be caught.
        EXPECT_EQ(twl::current_font(), before);
    }
}

}  // namespace
