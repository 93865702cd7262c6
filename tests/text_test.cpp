#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/resolver.h"
#include "fixture.h"
#include "pc/rom_font.h"

namespace {

constexpr uint8_t kInk = 15, kBack = 3;

struct TextTest : LayersTest {
    void SetUp() override {
        LayersTest::SetUp();
        TWLsettextbackcol(kBack);
    }
    uint8_t* layer(int16_t l) { return twl::resolve_layer(l); }
    // The layer's pixels from (x0, y0), w x h: '.' colour 0, '#' ink, 'b' back.
    std::vector<std::string> picture(int16_t l, int x0, int y0, int w, int h) {
        const uint8_t* p = layer(l);
        std::vector<std::string> rows;
        for (int y = y0; y < y0 + h; ++y) {
            std::string row;
            for (int x = x0; x < x0 + w; ++x) {
                uint8_t v = p[320 * y + x];
                row += v == 0 ? '.' : v == kInk ? '#' : v == kBack ? 'b' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
    void clip(int16_t l, int16_t t, int16_t r, int16_t b) {
        st().clip_left = l, st().clip_top = t, st().clip_right = r, st().clip_bottom = b;
    }
};

// A font of empty glyphs, all widths `width`.
struct Font {
    twl::FontImage image{};
    explicit Font(uint8_t height, uint8_t width = 8) {
        std::memset(image.widths, width, sizeof image.widths);
        image.height = height;
    }
    Font& glyph(uint8_t c, std::initializer_list<uint8_t> rows, int width = -1) {
        std::copy(rows.begin(), rows.end(), image.glyphs[c]);
        if (width >= 0) image.widths[c] = uint8_t(width);
        return *this;
    }
    void install() { TWLsetfont(reinterpret_cast<const uint8_t*>(&image)); }
};

using Picture = std::vector<std::string>;

// ---- widths ----

TEST_F(TextTest, WidthCountsBoldAndItalicOncePerText) {
    struct Case { int16_t style; int16_t ab; } cases[] = {{0, 16}, {1, 16}, {2, 17}, {4, 18}, {6, 19}, {8, 16}, {15, 19}};
    for (auto [style, ab] : cases) {
        TWLsettextstyle(style);
        EXPECT_EQ(TWLlen("AB"), ab) << style;
        EXPECT_EQ(TWLlen(""), 0) << style;
    }
    TWLsettextstyle(0);
    Font(8, 7).glyph('z', {}, 0).install();
    EXPECT_EQ(TWLlen("azb"), 14);
    EXPECT_EQ(TWLlen(std::string("a\0b", 3)), 7);  // the text form's copy ends at the 0
    Font(8, 255).install();
    EXPECT_EQ(TWLlen(std::string(300, 'x')), int16_t(uint16_t(300 * 255)));  // a 16-bit count
}

// ---- the style rules, one glyph at a time ----

TEST_F(TextTest, BoldDoublesRightwardAndBackgroundCoversTheDoubledPixel) {
    Font(2, 8).glyph('a', {0b10000001, 0b01100000}).install();
    struct Case { int16_t style; Picture expected; } cases[] = {
        {0, {"#......#..", ".##......."}},
        {2, {"##.....##.", ".###......"}},
        {1, {"#bbbbbb#..", "b##bbbbb.."}},
        {3, {"#bbbbbb##.", "b##bbbbb.."}},  // bold pixels lost under the next column's background
    };
    for (const Case& c : cases) {
        TWLclearlayer(1);
        TWLprintstyle(1, "a", 10, 10, kInk, c.style);
        EXPECT_EQ(picture(1, 10, 10, 10, 2), c.expected) << c.style;
    }
}

TEST_F(TextTest, ItalicLeansTheTopRightAndThePenMovesByTheWidth) {
    Font(8, 4).glyph('i', {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}).install();
    TWLprintstyle(1, "ii", 10, 10, kInk, 4);
    const Picture expected = {
        "..#...#...", ".#...#....", ".#...#....", ".#...#....", ".#...#....",
        "#...#.....", "#...#.....", "#...#.....",
    };
    EXPECT_EQ(picture(1, 10, 10, 10, 8), expected);

    // Height 4: shifted by 1 for row 0 only, and the pen moves on by width + 2 - 1.
    TWLclearlayer(1);
    Font(4, 4).glyph('i', {0x80, 0x80, 0x80, 0x80}).install();
    TWLprintstyle(1, "ii", 10, 10, kInk, 4);
    EXPECT_EQ(picture(1, 10, 10, 10, 4), (Picture{".#....#...", "#....#....", "#....#....", "#....#...."}));
}

TEST_F(TextTest, UnderlineIsWidthPlusTwoUnderTheCell) {
    Font(3, 5).glyph('u', {0xF8, 0, 0}).glyph('z', {}, 0).install();
    TWLprintstyle(1, "uzu", 10, 10, kInk, 8);
    // Each underline starts at its pen: 10..16, 15..16 for the zero-width
    // character, 15..21.
    EXPECT_EQ(picture(1, 10, 10, 14, 4), (Picture{"##########....", "..............", "..............",
                                                   "############.."}));
}

TEST_F(TextTest, ZeroWidthCharactersMoveOnlyByTheBoldAndItalicAdditions) {
    twl::FontImage with_blank = st().font;  // the default font, 'z' blank and 0 wide
    std::memset(with_blank.glyphs['z'], 0, 8);
    with_blank.widths['z'] = 0;
    const int16_t x = 20, y = 30;
    // Italic adds 2 after the slant took 2 back (height 8): no net move.
    struct Case { int16_t style; int pen_moves; } cases[] = {{0, 0}, {2, 1}, {4, 0}, {6, 1}};
    for (auto [style, moves] : cases) {
        TWLclearlayer(1);
        TWLclearlayer(2);
        TWLsetfont(reinterpret_cast<const uint8_t*>(&with_blank));
        TWLprintstyle(1, "zA", x, y, kInk, style);
        TWLprintstyle(2, "A", int16_t(x + moves), y, kInk, style);
        EXPECT_EQ(picture(1, 0, y, 60, 8), picture(2, 0, y, 60, 8)) << style;
        EXPECT_EQ(layer(1)[320 * (y + 5) + x + moves], kInk) << style;  // A's left leg: not blank
    }
}

TEST_F(TextTest, SolidBackgroundIsEightWideAndTheNextCharacterPaintsOverIt) {
    Font(1, 6).glyph('a', {0b10000001}).install();
    TWLtextbackon();
    TWLprint(1, "aa", 10, 10, kInk);
    // The first cell's column 7 (ink) is covered by the second cell's column 1 (back).
    EXPECT_EQ(picture(1, 10, 10, 16, 1), Picture{"#bbbbb#bbbbbb#.."});
    TWLtextbackoff();
    TWLclearlayer(1);
    TWLprint(1, "aa", 10, 10, kInk);
    EXPECT_EQ(picture(1, 10, 10, 16, 1), Picture{"#.....##.....#.."});
}

// Every row byte in every mix of background and bold, with the cell wholly
// inside the clip box and cut by it on either side, against the column rule
// applied one pixel at a time.
TEST_F(TextTest, GlyphRowsFollowTheColumnRuleWhereverTheClipBoxCuts) {
    Font font(1, 8);
    for (int c = 1; c < 256; ++c) font.image.glyphs[c][0] = uint8_t(c);
    font.install();
    uint8_t* p = layer(1);
    const int x = 100;
    for (int style : {0, 1, 2, 3})
        for (int cut = -7; cut <= 7; ++cut) {
            const int left = cut > 0 ? x + cut : 0, right = cut < 0 ? x + 8 + cut : 319;
            clip(int16_t(left), 0, int16_t(right), 199);
            for (int bits = 1; bits < 256; ++bits) {
                uint8_t* row = p + 320 * 10;
                for (int i = 0; i < 320; ++i) row[i] = uint8_t(100 + i % 7);
                std::vector<uint8_t> want(row, row + 320);
                for (int k = 0; k < 8; ++k) {
                    const int qx = x + k;
                    if (qx < left || qx > right) continue;
                    if (bits & (0x80 >> k)) {
                        want[qx] = kInk;
                        if ((style & 2) && qx + 1 <= right) want[qx + 1] = kInk;
                    } else if (style & 1) {
                        want[qx] = kBack;
                    }
                }
                const char text[2] = {char(bits), 0};
                TWLprintstyle(1, text, x, 10, kInk, int16_t(style));
                ASSERT_EQ(std::vector<uint8_t>(row, row + 320), want) << "bits " << bits << " style " << style << " cut " << cut;
            }
        }
}

// ---- styles per call ----

TEST_F(TextTest, PrintstyleLastsOneCallAndStyle255IsTheCurrentStyle) {
    TWLsettextstyle(1);
    TWLprintstyle(2, "Hi", 10, 10, kInk, 2);
    EXPECT_EQ(st().text_style, 1);
    TWLsettextstyle(2);
    TWLprint(1, "Hi", 10, 10, kInk);  // bold, no background: the same picture
    EXPECT_EQ(picture(1, 0, 0, 40, 20), picture(2, 0, 0, 40, 20));

    TWLsettextstyle(1 | 8);
    TWLclearlayer(1);
    TWLclearlayer(2);
    TWLprint(1, "Hi", 10, 10, kInk);
    TWLprintstyle(2, "Hi", 10, 10, kInk, 0x7FFF);  // only the low byte counts: 255
    EXPECT_EQ(picture(1, 0, 0, 40, 20), picture(2, 0, 0, 40, 20));
    EXPECT_EQ(picture(1, 10, 18, 1, 1), Picture{"#"});  // underlined
    TWLsettextstyle(255);  // stored like any other value
    EXPECT_EQ(st().text_style, 255);
}

// ---- the clip box ----

TEST_F(TextTest, ClippedItalicLosesRowsUnderlineAndShifts) {
    Font(8, 4).glyph('i', {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}).install();
    clip(0, 0, 319, 11);  // y = 10 is one row above the bottom
    TWLprintstyle(1, "ii", 10, 10, kInk, 4 | 8);
    // Two rows each; the row-1 shift of the first character is not undone
    // by rows 4..7, so the second starts one pixel further right.
    EXPECT_EQ(picture(1, 10, 10, 12, 3), (Picture{"..#....#....", ".#....#.....", "............"}));
}

TEST_F(TextTest, EveryWriteStaysInsideTheClipBox) {
    TWLprintstyle(2, "Tarnwell!", 5, 5, kInk, 1 | 4 | 8);
    clip(12, 7, 40, 11);
    TWLprintstyle(1, "Tarnwell!", 5, 5, kInk, 1 | 4 | 8);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            bool inside = x >= 12 && x <= 40 && y >= 7 && y <= 11;
            ASSERT_EQ(layer(1)[320 * y + x], inside ? layer(2)[320 * y + x] : 0) << x << "," << y;
        }
}

TEST_F(TextTest, ASetPixelOutsideTheClipBoxWritesNoBoldNeighbour) {
    Font(1, 8).glyph('a', {0b11000001}).install();
    clip(11, 0, 16, 199);
    TWLprintstyle(1, "a", 10, 10, kInk, 2);
    // Column 0 (x 10) is outside: no bold pixel at x 11; column 1's bold
    // pixel lands at 12; column 7 at 17 is outside.
    EXPECT_EQ(picture(1, 9, 10, 10, 1), Picture{"..##......"});
}

TEST_F(TextTest, NothingLeavesTheLayerWhateverTheClipBoxHolds) {
    uint8_t* p = layer(1);
    std::memset(p + 64000, 0xAA, 1536);
    clip(-100, -100, 1000, 1000);
    TWLprintstyle(1, "\xDB\xDB", 314, 196, kInk, 15);
    TWLprintstyle(1, "\xDB", -5, -5, kInk, 15);
    EXPECT_TRUE(std::all_of(p + 64000, p + 65536, [](uint8_t b) { return b == 0xAA; }));
    EXPECT_EQ(p[320 * 197], 0);                 // no wrap to the next row's start
    EXPECT_EQ(p[320 * 199 + 319], kInk);
    EXPECT_EQ(p[0], kInk);
    TWLprint(9, "A", 0, 0, kInk);  // a layer that does not exist: nothing
}

// ---- fonts ----

TEST_F(TextTest, DefaultFontCoversAllCodes) {
    // 219 is the full block of our upper half; 16 and 24 come from the ROM table.
    TWLprint(1, "\xDB\x10\x18", 0, 0, kInk);
    const uint8_t* rom = mem().at(pc::kRomSeg, pc::kRomFontOff);
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 8; ++k) {
            ASSERT_EQ(layer(1)[320 * r + k], kInk);
            ASSERT_EQ(layer(1)[320 * r + 8 + k], (rom[16 * 8 + r] & (0x80 >> k)) ? kInk : 0);
            ASSERT_EQ(layer(1)[320 * r + 16 + k], (rom[24 * 8 + r] & (0x80 >> k)) ? kInk : 0);
        }
    EXPECT_EQ(0, std::memcmp(st().font.glyphs[128], pc::kRomFont8x8[128], 1024));
}

TEST_F(TextTest, SetfontAndResetfont) {
    Font custom(5, 3);
    custom.glyph('A', {0xFF});
    TWLsettextstyle(6);
    TWLsettextbackcol(9);
    custom.install();
    EXPECT_EQ(0, std::memcmp(&st().font, &custom.image, sizeof custom.image));
    EXPECT_EQ(st().text_style, 6);

    std::string text(reinterpret_cast<const char*>(&custom.image), sizeof custom.image);
    TWLresetfont();
    EXPECT_EQ(st().text_style, 0);
    EXPECT_EQ(st().text_back_colour, 9);
    EXPECT_EQ(st().font.height, 8);
    EXPECT_EQ(TWLlen("AB"), 16);
    TWLsetfont(std::string_view(text).substr(0, 2304));  // short: not a font
    EXPECT_EQ(st().font.height, 8);
    TWLsetfont(std::string_view(text));
    EXPECT_EQ(st().font.height, 5);
}

TEST_F(TextTest, HeightsAboveEightDrawEightRows) {
    Font tall(200, 8);
    tall.glyph('a', {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    tall.image.glyphs['b'][0] = 0xFF;  // the row a height of 9 would borrow
    tall.install();
    TWLprintstyle(1, "a", 10, 10, kInk, 8);
    EXPECT_EQ(picture(1, 10, 17, 10, 3), (Picture{"########..", "##########", ".........."}));
    TWLsettextstyle(4);
    EXPECT_EQ(TWLlen("a"), 10);  // 8 + 8 div 4

    Font flat(0, 8);
    flat.glyph('a', {0xFF}).install();
    TWLclearlayer(1);
    TWLprintstyle(1, "a", 10, 10, kInk, 8);  // no rows; the underline at y
    EXPECT_EQ(picture(1, 10, 10, 11, 2), (Picture{"##########.", "..........."}));
}

}  // namespace
