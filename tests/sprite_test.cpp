/*
 * Draws sprites into 320 x 200 layers and compares the result with what a simple per-pixel rule
 * gives. A typical test builds a sprite buffer, fills a layer with a pattern, copies that layer,
 * applies the rule to the copy, calls the routine and compares all 65,536 bytes, so stray writes
 * show up too. The clip box and the put mode live in the library's state and hold until changed,
 * so a test sets them before the call that depends on them. Several tests use no background of
 * their own and rely on the layers starting out as zeros.
 */
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Edges are inclusive: a pixel with x equal to right or y equal to bottom is still drawn.
struct Clip {
    int16_t left, top, right, bottom;
};
constexpr Clip kWhole{0, 0, 319, 199};
// Leaves out 40 rows at the top and 40 at the bottom, so a sprite can cross a clip edge while
// staying inside the layer. That tells clipping at the box from clipping at the layer's own edge.
constexpr Clip kBand{0, 40, 319, 159};

struct SpriteTest : LayersTest {
    // A layer's 65,536 bytes, read straight from its storage so that the
    // window is left alone.
    uint8_t* layer(int l) {
        // Layer 0 is video memory. A higher layer takes four 16 KB EMS pages in a row, so layer 3
        // starts at page 8. Callers index the full 64 KB from this one pointer, which needs the
        // four pages to lie next to each other in storage.
        return l == 0 ? mem().at(pc::kVgaSeg, 0) : machine->ems().page(st().page_handle, uint16_t(4 * (l - 1)));
    }
    // Takes in the 1,536 bytes behind the 200 visible rows (64,000 to 65,535) as well, so a
    // comparison of snapshots also catches writes there.
    Bytes snapshot(int l) { return Bytes(layer(l), layer(l) + 0x10000); }
    // Writes the state's fields directly, so a test can also set a box that reaches beyond the
    // layer, such as right = 400.
    void clip(Clip c) {
        st().clip_left = c.left, st().clip_top = c.top, st().clip_right = c.right, st().clip_bottom = c.bottom;
    }
    void mode(bool opaque) { opaque ? TWLsetopaqueput() : TWLsettransput(); }
    // Layer l filled with a pattern in which about every seventh pixel is 0.
    void fill_pattern(int l, int seed) {
        // The remainder plus 1 lies in 1..251 for a seed of 0 or more, so zeros come from the
        // first test alone. With seed 3, i = 3 gives 0, while i = 8 gives 251 % 251 + 1 = 1.
        for (int i = 0; i < 0x10000; ++i) layer(l)[i] = uint8_t(i % 7 == seed % 7 ? 0 : (i * 31 + seed) % 251 + 1);
    }
    // A w x h sprite taken from layer 1 at (x1, y1).
    Bytes grab(int x1, int y1, int w, int h) {
        // The size depends on the box's extent and not on its place, so a box at the origin with
        // the same extent serves. The corners are inclusive, hence w - 1 and h - 1.
        Bytes b(TWLsize(0, 0, int16_t(w - 1), int16_t(h - 1)));
        TWLget(1, int16_t(x1), int16_t(y1), int16_t(x1 + w - 1), int16_t(y1 + h - 1), b.data());
        return b;
    }
};

// Low byte first. The word at 0 holds the width times 8, the word at 2 the height in rows.
uint16_t word(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
// Pixels start behind the 4 header bytes, in rows packed without padding. There is no range check:
// c and r must lie inside the sprite.
uint8_t pixel(const Bytes& sprite, int c, int r) { return sprite[4 + r * (word(sprite, 0) / 8) + c]; }

// Builds the buffer layout that TWLget produces, without calling it, so put tests don't depend on
// get. A width of 320 is stored as 2,560, bytes 00h 0Ah; the factor 8 limits widths to 8,191.
Bytes make_sprite(int w, int h, uint8_t (*colour)(int c, int r)) {
    Bytes b(size_t(w * h + 4));
    b[0] = uint8_t(w * 8), b[1] = uint8_t(w * 8 >> 8), b[2] = uint8_t(h), b[3] = uint8_t(h >> 8);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) b[4 + r * w + c] = colour(c, r);
    return b;
}

// Every pixel distinct within a row and a column, colour 0 on one diagonal.
uint8_t numbered(int c, int r) { return uint8_t(c == r ? 0 : 1 + (r * 23 + c) % 250); }

// What a put of `sprite` at (x, y) does to `expect`, pixel by pixel with
// signed tests, as the clipped puts are defined.
void expect_put(Bytes& expect, const Bytes& sprite, int x, int y, Clip c, bool opaque) {
    // The row count is the low byte of the height word, as in the put itself, so this rule suits
    // sprites of up to 255 rows. expect_rotated reads the whole word instead.
    int w = word(sprite, 0) / 8, rows = sprite[2];
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < w; ++col) {
            int X = x + col, Y = y + r;
            uint8_t k = pixel(sprite, col, r);
            // The index into the copy is not checked, so the clip box passed in must lie within
            // the layer.
            if (X >= c.left && X <= c.right && Y >= c.top && Y <= c.bottom && (opaque || k)) expect[320 * Y + X] = k;
        }
}

// What a rotated put of `sprite` at (x, y) does to `expect`, position by
// position: kc and ks as the put takes them, each position's source found
// with signed arithmetic and drawn when it lies inside the sprite. `cosine`
// is the state's table.
void expect_rotated(Bytes& expect, const Bytes& sprite, int x, int y, int angle, int zoom, Clip c, bool opaque, const int16_t* cosine) {
    const int w = word(sprite, 0) / 8, h = word(sprite, 2);
    // A full turn is 256 steps, and the mask brings negative angles into the table: -7 becomes
    // 249. Both factors carry 8 fraction bits, so 256 means one source pixel per position. Taking
    // the cosine 64 steps on gives the negated sine, hence the signs further down. The zoom must
    // not be 0.
    const int32_t kc = cosine[angle & 255] * 100 / zoom, ks = cosine[(angle + 64) & 255] * 100 / zoom;
    // The centre is rounded down: 21 wide turns about column 10, 16 wide about column 8.
    const int32_t hw = w / 2, hh = h / 2;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int X = x + i, Y = y + j;
            if (X < c.left || X > c.right || Y < c.top || Y > c.bottom) continue;
            // The shift rounds towards minus infinity, which matters at the sprite's edge: -1 >> 8
            // is -1 and falls outside, whereas -1 / 256 would be 0 and draw an extra pixel.
            const int32_t su = (256 * hw + (i - hw) * kc - (j - hh) * ks) >> 8, sv = (256 * hh + (i - hw) * ks + (j - hh) * kc) >> 8;
            if (su < 0 || su >= w || sv < 0 || sv >= h) continue;
            const uint8_t k = pixel(sprite, su, sv);
            if (opaque || k) expect[320 * Y + X] = k;
        }
}

// Rows of the layer (0..199) in which anything differs from `before`.
std::vector<int> changed_rows(const Bytes& before, const uint8_t* now) {
    // Only the 64,000 visible bytes are compared; writes behind row 199 need a check of their own.
    // The list is ascending, so front() and back() give the first and last row drawn, provided
    // something was.
    std::vector<int> rows;
    for (int y = 0; y < 200; ++y)
        if (std::memcmp(before.data() + 320 * y, now + 320 * y, 320) != 0) rows.push_back(y);
    return rows;
}

// ---- buffers ----

TEST_F(SpriteTest, SizeOfABox) {
    struct Case { int16_t x1, y1, x2, y2; uint16_t size; };
    // Width times height plus 4 header bytes: 21 x 21 gives 441 + 4 = 445.
    for (Case c : {Case{0, 0, 0, 0, 5}, {0, 0, 15, 15, 260}, {0, 0, 20, 20, 445}, {0, 0, 319, 199, 64004}, {10, 20, 10, 20, 5}})
        EXPECT_EQ(TWLsize(c.x1, c.y1, c.x2, c.y2), c.size) << c.x2;
    // The full-screen size does not fit a signed 16-bit integer: 64,004 - 65,536 = -1,532. A
    // caller that keeps it in one sees a negative number.
    EXPECT_EQ(int16_t(TWLsize(0, 0, 319, 199)), -1532);
}

TEST_F(SpriteTest, GetStoresWidthTimesEightHeightAndRows) {
    fill_pattern(1, 3);
    // Covers an even and an odd width, a single column and a full row, whose 2,560 in the first
    // word needs both bytes.
    for (int w : {16, 21, 1, 320}) {
        Bytes b = grab(0, 5, w, 7);
        EXPECT_EQ(word(b, 0), w * 8);
        EXPECT_EQ(word(b, 2), 7);
        for (int r = 0; r < 7; ++r) EXPECT_EQ(std::memcmp(&b[4 + r * w], layer(1) + 320 * (5 + r), size_t(w)), 0) << w << " row " << r;
    }
}

TEST_F(SpriteTest, GetOfABoxReachingOutsideTheLayerStoresZeroThere) {
    fill_pattern(1, 1);
    // 10 x 4 box from (-3, 197): columns 0-2 and rows 3 lie outside.
    Bytes b(44 + 8, 0xEE);
    // The box is 10 x 4, so 4 + 40 = 44 bytes are due; the 8 bytes of EEh behind them show any
    // overrun.
    TWLget(1, -3, 197, 6, 200, b.data());
    EXPECT_EQ(word(b, 0), 80);
    EXPECT_EQ(word(b, 2), 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 10; ++c) {
            int X = c - 3, Y = 197 + r;
            // Columns 0 to 2 have X from -3 to -1, and row 3 is Y = 200; no layer pixel exists for
            // either, so 0 is expected there.
            uint8_t want = X >= 0 && Y <= 199 ? layer(1)[320 * Y + X] : 0;
            EXPECT_EQ(pixel(b, c, r), want) << c << "," << r;
        }
    EXPECT_TRUE(std::all_of(b.begin() + 44, b.end(), [](uint8_t v) { return v == 0xEE; })) << "wrote past the box";
}

TEST_F(SpriteTest, GetOfABoxTheWordsCannotDescribeStoresTheEmptySprite) {
    struct Case { int16_t x1, y1, x2, y2; };
    // In turn: right before left, bottom above top, 40,001 columns whose width times 8 overflows
    // the word, and 65,536 rows, one more than a word holds.
    for (Case c : {Case{5, 0, 4, 10}, {0, 9, 10, 0}, {-20000, 0, 20000, 0}, {0, -32768, 319, 32767}}) {
        Bytes b(16, 0xEE);
        TWLget(1, c.x1, c.y1, c.x2, c.y2, b.data());
        EXPECT_EQ(word(b, 0), 0);
        EXPECT_EQ(word(b, 2), 0);
        // Only the header may be written; a caller may have provided no more than that for such a
        // box.
        EXPECT_TRUE(std::all_of(b.begin() + 4, b.end(), [](uint8_t v) { return v == 0xEE; }));
    }
}

// ---- TWLput ----

TEST_F(SpriteTest, AllZeroSprite) {
    const Bytes zero = make_sprite(8, 6, [](int, int) -> uint8_t { return 0; });
    for (bool opaque : {false, true}) {
        std::memset(layer(2), 9, 0x10000);
        mode(opaque);
        TWLput(2, 100, 50, zero.data());
        // The first and the last pixel of the 8 x 6 sprite are probed, at (100, 50) and (107, 55).
        EXPECT_EQ(layer(2)[320 * 50 + 100], opaque ? 0 : 9);
        EXPECT_EQ(layer(2)[320 * 55 + 107], opaque ? 0 : 9);
        EXPECT_EQ(changed_rows(Bytes(0x10000, 9), layer(2)).size(), opaque ? 6u : 0u);
        std::memset(layer(2), 9, 0x10000);
        TWLfput(2, 100, 50, zero.data());
        EXPECT_EQ(layer(2)[320 * 55 + 107], 0) << "the fast put always draws";
    }
}

TEST_F(SpriteTest, PutModeWordSurvivesCloseAndInitAndAnyNonZeroValueIsOpaque) {
    const Bytes zero = make_sprite(4, 4, [](int, int) -> uint8_t { return 0; });
    TWLsetopaqueput();
    EXPECT_EQ(st().put_mode, 1);
    TWLclose();
    // The put mode has to outlast closing and initialising again, so neither call may reset it.
    // Both values are tried, since a reset to either one would go unnoticed with that value alone.
    ASSERT_EQ(TWLinit(4, 0), 0);
    EXPECT_EQ(st().put_mode, 1);
    TWLsettransput();
    EXPECT_EQ(st().put_mode, 0);
    TWLclose();
    ASSERT_EQ(TWLinit(4, 0), 0);
    EXPECT_EQ(st().put_mode, 0);
    TWLclearlayer(3);
    // 8000h has a low byte of 0, so a routine that tests just that byte would take it for
    // transparent.
    for (uint16_t word : {uint16_t(0), uint16_t(2), uint16_t(0x8000), uint16_t(0xFFFF)}) {
        std::memset(layer(2), 9, 0x10000);
        st().put_mode = word;
        TWLput(2, 0, 0, zero.data());
        TWLsput(2, 10, 0, zero.data(), 4, 4);
        TWLrput(2, 20, 0, zero.data(), 0, 100);
        TWLcopybox(3, 0, 0, 3, 3, 2, 30, 0);
        // x + 3 in row 3 is the last pixel of each 4 x 4 box. All four routines have to read the
        // mode word alike.
        for (int x : {0, 10, 20, 30}) EXPECT_EQ(layer(2)[320 * 3 + x + 3], word ? 0 : 9) << word << " at " << x;
    }
}

TEST_F(SpriteTest, PutClipsAgainstTheClipBox) {
    const Bytes sprite = make_sprite(21, 21, numbered);
    struct Case { int x, y; Clip clip; };
    // The sprite crosses the left edge, the lower right corner and both band edges, then lies
    // wholly to the left (columns -30 to -10) and wholly below. The small clip box shows only
    // sprite columns 10 to 15 and rows 5 to 8. The last box reaches beyond the layer.
    const Case cases[] = {{-5, 10, kWhole}, {310, 190, kWhole}, {100, 30, kBand}, {100, 150, kBand},
                          {-30, 0, kWhole}, {0, 210, kWhole}, {50, 50, {60, 55, 65, 58}}, {0, 0, {0, 0, 400, 300}}};
    for (const Case& c : cases)
        for (bool opaque : {false, true}) {
            fill_pattern(2, c.x);
            Bytes expect = snapshot(2);
            // A clip box wider than the layer counts as the whole layer here, which keeps the
            // unchecked index in expect_put in range.
            expect_put(expect, sprite, c.x, c.y, c.clip.right > 319 ? kWhole : c.clip, opaque);
            clip(c.clip);
            mode(opaque);
            TWLput(2, int16_t(c.x), int16_t(c.y), sprite.data());
            EXPECT_TRUE(std::equal(expect.begin(), expect.end(), layer(2))) << c.x << "," << c.y << " opaque " << opaque;
        }
}

TEST_F(SpriteTest, PutAtMinusFiveStartsAtTheSixthColumn) {
    const Bytes sprite = make_sprite(21, 21, numbered);
    TWLsetopaqueput();
    TWLput(2, -5, 10, sprite.data());
    EXPECT_EQ(layer(2)[320 * 10 + 0], pixel(sprite, 5, 0));
    EXPECT_EQ(layer(2)[320 * 30 + 15], pixel(sprite, 20, 20));
    // Without clipping, sprite column 4 would go to offset 320 * 10 - 1, the last pixel of row 9.
    // Its colour is 5, so the 0 here proves it was cut.
    EXPECT_EQ(layer(2)[320 * 9 + 319], 0) << "nothing wraps to the row above";
}

TEST_F(SpriteTest, PutAcrossTheClipBoxTopAndBottom) {
    const Bytes sprite = make_sprite(21, 21, numbered);
    TWLsetopaqueput();
    clip(kBand);
    TWLput(2, 0, 30, sprite.data());
    std::vector<int> rows = changed_rows(Bytes(0x10000, 0), layer(2));
    EXPECT_EQ(rows.front(), 40);
    EXPECT_EQ(rows.back(), 50);
    // Ten rows are cut above the band, so row 40 shows sprite row 10. Skipping them must advance
    // the source as well as the destination.
    EXPECT_EQ(layer(2)[320 * 40 + 3], pixel(sprite, 3, 10));
    std::memset(layer(2), 0, 0x10000);
    TWLput(2, 0, 150, sprite.data());
    rows = changed_rows(Bytes(0x10000, 0), layer(2));
    EXPECT_EQ(rows.front(), 150);
    EXPECT_EQ(rows.back(), 159);
    EXPECT_EQ(layer(2)[320 * 159 + 3], pixel(sprite, 3, 9));
}

TEST_F(SpriteTest, PutReadsTheLowByteOfTheHeightOnly) {
    Bytes sprite = make_sprite(4, 2, [](int, int) -> uint8_t { return 7; });
    sprite[3] = 1;  // height 258: rows 2 of it, but only 8 bytes behind the words
    TWLput(2, 0, 0, sprite.data());
    EXPECT_EQ(changed_rows(Bytes(0x10000, 0), layer(2)), (std::vector<int>{0, 1}));
}

TEST_F(SpriteTest, EmptyBuffersDrawNothing) {
    // The words claim nothing, so no put may read a pixel behind them.
    const Bytes widths0{0, 0, 5, 0}, heights0{8 * 5, 0, 0, 0};
    TWLsetopaqueput();
    for (const Bytes& b : {widths0, heights0}) {
        std::memset(layer(2), 9, 0x10000);
        TWLput(2, 10, 10, b.data());
        TWLfput(2, 10, 10, b.data());
        TWLsput(2, 10, 10, b.data(), 30, 30);
        TWLrput(2, 10, 10, b.data(), 32, 80);
        EXPECT_TRUE(changed_rows(Bytes(0x10000, 9), layer(2)).empty());
    }
}

TEST_F(SpriteTest, MissingLayersAreLeftAlone) {
    Bytes sprite = make_sprite(4, 4, numbered), buf(sprite.size(), 0xEE);
    const Bytes before = buf;
    for (int16_t l : {5, -1, 300}) {
        TWLget(l, 0, 0, 3, 3, buf.data());
        TWLput(l, 0, 0, sprite.data());
        TWLfput(l, 0, 0, sprite.data());
        TWLsput(l, 0, 0, sprite.data(), 8, 8);
        TWLrput(l, 0, 0, sprite.data(), 10, 100);
        TWLcopybox(l, 0, 0, 3, 3, 1, 0, 0);
        TWLcopybox(1, 0, 0, 3, 3, l, 0, 0);
    }
    // For a missing layer TWLget leaves the buffer as it was and does not even store an empty
    // header, unlike for a box it can't describe.
    EXPECT_EQ(buf, before);
    for (int l = 1; l <= 4; ++l) EXPECT_TRUE(changed_rows(Bytes(0x10000, 0), layer(l)).empty()) << l;
}

// ---- TWLfput ----

TEST_F(SpriteTest, FastPutWrapsAtTheRightEdge) {
    const Bytes sprite = make_sprite(21, 21, numbered);
    TWLfput(2, 310, 0, sprite.data());
    for (int r = 0; r < 21; ++r) {
        for (int c = 0; c < 10; ++c) EXPECT_EQ(layer(2)[320 * r + 310 + c], pixel(sprite, c, r));
        // The fast put ignores the edges and writes on through memory: column 10 goes to offset
        // 310 + 10 = 320, the start of the next row.
        for (int c = 10; c < 21; ++c) EXPECT_EQ(layer(2)[320 * (r + 1) + c - 10], pixel(sprite, c, r));
    }
}

TEST_F(SpriteTest, FastPutPastOffset65535LandsNearTheTopAndSkipsTheTail) {
    const Bytes sprite = make_sprite(21, 21, numbered);
    // Marks the bytes behind row 199, so that a write there shows.
    std::memset(layer(2) + 64000, 0xEE, 1536);
    TWLfput(2, 0, 199, sprite.data());
    for (int c = 0; c < 21; ++c) EXPECT_EQ(layer(2)[320 * 199 + c], pixel(sprite, c, 0));
    // Sprite rows 1 to 5 would start at offsets 64,000 to 65,280, in the tail, and are not drawn.
    // Row 6 starts at 320 * 205 = 65,600, which wraps to 64 in 16 bits, so it lands in row 0 at
    // column 64.
    for (int r = 6; r < 21; ++r)
        for (int c = 0; c < 21; ++c) EXPECT_EQ(layer(2)[320 * (r - 6) + 64 + c], pixel(sprite, c, r)) << c << "," << r;
    EXPECT_TRUE(std::all_of(layer(2) + 64000, layer(2) + 0x10000, [](uint8_t v) { return v == 0xEE; }));
    // Row 199 plus rows 0 to 14.
    EXPECT_EQ(changed_rows(Bytes(0x10000, 0), layer(2)).size(), 16u);
}

// ---- TWLsput ----

TEST_F(SpriteTest, ScaledPutAtTheSpritesOwnSizeIsThePlainPut) {
    const Bytes sprite = make_sprite(21, 21, numbered);
    for (bool opaque : {false, true}) {
        fill_pattern(2, 2);
        fill_pattern(3, 2);
        mode(opaque);
        clip(kBand);
        TWLput(2, 7, 30, sprite.data());
        // At the sprite's own size the step is 21 * 128 / 21 = 128, exactly one source pixel, so
        // both routines must agree, clipping included.
        TWLsput(3, 7, 30, sprite.data(), 21, 21);
        EXPECT_TRUE(std::equal(layer(2), layer(2) + 0x10000, layer(3))) << opaque;
    }
}

TEST_F(SpriteTest, ScaledPutSamplesByRoundedDownSteps) {
    const Bytes sprite = make_sprite(21, 21, numbered);
    TWLsetopaqueput();
    struct Case { int16_t w, h; unsigned xstep, ystep; };
    // Steps count 128ths of a source pixel, rounded down: 21 * 128 / 52 = 51.7 becomes 51, and
    // 2,688 / 10 = 268.8 becomes 268.
    for (Case c : {Case{52, 52, 51, 51}, {10, 10, 268, 268}, {1, 21, 2688, 128}, {30, 7, 89, 384}}) {
        std::memset(layer(2), 255, 0x10000);
        TWLsput(2, 0, 0, sprite.data(), c.w, c.h);
        for (int j = 0; j < c.h; ++j)
            for (int i = 0; i < c.w; ++i)
                ASSERT_EQ(layer(2)[320 * j + i], pixel(sprite, int(i * c.xstep / 128), int(j * c.ystep / 128))) << c.w << ": " << i << "," << j;
        // The sprite's colours stop at 250, so any pixel drawn over the 255 background counts as a
        // change.
        EXPECT_EQ(changed_rows(Bytes(0x10000, 255), layer(2)).size(), size_t(c.h));
        EXPECT_EQ(layer(2)[c.w], 255);
    }
    // The named samplings: 52 wide ends on source column 20, 10 wide takes the even columns.
    TWLsput(2, 0, 0, sprite.data(), 52, 52);
    EXPECT_EQ(layer(2)[320 * 3 + 51], pixel(sprite, 20, 1));
    TWLsput(2, 0, 100, sprite.data(), 10, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(layer(2)[320 * 101 + i], pixel(sprite, 2 * i, 2));
}

TEST_F(SpriteTest, ScaledPutStaysInTheClipBoxAndHonoursTransparency) {
    const Bytes sprite = make_sprite(21, 21, numbered);
    fill_pattern(2, 5);
    const Bytes before = snapshot(2);
    clip(kBand);
    TWLsettransput();
    // Output rows 20 to 219 are cut to the band, and output columns 10 to 62 land on layer columns
    // 0 to 52. Sampling must count from the uncut corner, not from the first visible pixel.
    TWLsput(2, -10, 20, sprite.data(), 63, 200);
    std::vector<int> rows = changed_rows(before, layer(2));
    EXPECT_EQ(rows.front(), 40);
    EXPECT_EQ(rows.back(), 159);
    // Steps 42 and 13. Output (10, 30) at (0, 50) samples the 0 at source (3, 3)
    // and keeps the layer; output (60, 20) at (50, 40) samples source (19, 2).
    EXPECT_EQ(layer(2)[320 * 50 + 0], before[320 * 50 + 0]);
    EXPECT_EQ(layer(2)[320 * 40 + 50], pixel(sprite, 19, 2));
    EXPECT_EQ(layer(2)[320 * 40 + 53], before[320 * 40 + 53]) << "output column 63 does not exist";
}

// Sprites whose rows fit the short sampler (up to 32 pixels) and wider ones,
// grown and shrunk to odd and even sizes, cut by every side of the clip box.
TEST_F(SpriteTest, ScaledPutMatchesThePositionByPositionRule) {
    struct Case { int w, h, nw, nh, x, y; Clip clip; };
    const Case cases[] = {{21, 21, 52, 52, 100, 50, kWhole}, {1, 1, 17, 3, 0, 0, kWhole},     {15, 4, 15, 9, 305, 196, kWhole},
                          {16, 5, 33, 5, -7, 38, kBand},     {17, 9, 5, 40, 2, 2, kWhole},      {31, 3, 319, 2, 0, 100, kWhole},
                          {32, 32, 64, 70, 270, 140, {3, 20, 300, 180}}, {33, 8, 99, 16, -20, 0, kWhole}, {320, 200, 160, 100, 0, 0, kBand},
                          {100, 2, 7, 7, 50, 159, kBand}};
    for (const Case& c : cases)
        for (bool opaque : {false, true}) {
            const Bytes sprite = make_sprite(c.w, c.h, [](int col, int r) -> uint8_t { return uint8_t((col * 5 + r * 3) % 4 ? col + 7 * r + 1 : 0); });
            fill_pattern(2, 6);
            Bytes expect = snapshot(2);
            clip(c.clip);
            mode(opaque);
            TWLsput(2, int16_t(c.x), int16_t(c.y), sprite.data(), int16_t(c.nw), int16_t(c.nh));
            // Rounding the step down keeps the last sample inside the sprite, so pixel() needs no
            // range check. It can also stop short: 31 columns to 319 give step 12, and 318 * 12 /
            // 128 = 29, so source column 30 isn't reached.
            const unsigned xstep = unsigned(c.w) * 128 / unsigned(c.nw), ystep = unsigned(c.h) * 128 / unsigned(c.nh);
            for (int j = 0; j < c.nh; ++j)
                for (int i = 0; i < c.nw; ++i) {
                    const int X = c.x + i, Y = c.y + j;
                    if (X < c.clip.left || X > c.clip.right || Y < c.clip.top || Y > c.clip.bottom) continue;
                    const uint8_t k = pixel(sprite, int(i * xstep / 128), int(j * ystep / 128));
                    if (opaque || k) expect[320 * Y + X] = k;
                }
            ASSERT_TRUE(std::equal(expect.begin(), expect.end(), layer(2))) << c.w << "x" << c.h << " to " << c.nw << "x" << c.nh << " " << opaque;
        }
}

// ---- TWLrput ----

TEST_F(SpriteTest, RotatedPutAtAFullTurnIsThePlainPut) {
    const Bytes sprite = make_sprite(21, 21, numbered);
    // All four angles are 0 modulo 256. At zoom 100 the factors are then 256 and 0, and each
    // position samples itself.
    for (int16_t angle : {0, 256, 512, -256})
        for (bool opaque : {false, true}) {
            fill_pattern(2, 4);
            fill_pattern(3, 4);
            mode(opaque);
            TWLput(2, 50, 60, sprite.data());
            TWLrput(3, 50, 60, sprite.data(), angle, 100);
            EXPECT_TRUE(std::equal(layer(2), layer(2) + 0x10000, layer(3))) << angle << " " << opaque;
        }
}

TEST_F(SpriteTest, RotatedPutZoomedOutLeavesTheBoxEdgeUnchangedEvenOpaque) {
    const Bytes sprite = make_sprite(21, 21, numbered);
    std::memset(layer(2), 255, 0x10000);
    TWLsetopaqueput();
    TWLrput(2, 100, 100, sprite.data(), 0, 80);
    // kc = 320: destination (i, j) samples floor((i - 10) * 1.25) + 10; 2..18 land inside.
    for (int j = 0; j < 21; ++j)
        for (int i = 0; i < 21; ++i) {
            // Position 1 gives -320 >> 8 = -2, outside; position 2 gives 0, position 18 gives 20,
            // and position 19 gives 21, outside again. Positions without a source keep the
            // background even in opaque mode.
            bool inside = i >= 2 && i <= 18 && j >= 2 && j <= 18;
            int si = ((i - 10) * 320 + 2560) >> 8, sj = ((j - 10) * 320 + 2560) >> 8;
            EXPECT_EQ(layer(2)[320 * (100 + j) + 100 + i], inside ? pixel(sprite, si, sj) : 255) << i << "," << j;
        }
}

TEST_F(SpriteTest, RotatedPutQuarterTurnIsClockwise) {
    const Bytes sprite = make_sprite(21, 21, numbered);
    TWLsetopaqueput();
    TWLrput(2, 0, 0, sprite.data(), 64, 100);
    EXPECT_EQ(layer(2)[0], pixel(sprite, 0, 20)) << "bottom-left to top-left";
    EXPECT_EQ(layer(2)[320 * 10 + 11], pixel(sprite, 10, 9)) << "above the centre goes to its right";
    // At angle 64 the factors are kc = 0 and ks = -256, so position (i, j) samples column j and
    // row 20 - i.
    for (int j = 0; j < 21; ++j)
        for (int i = 0; i < 21; ++i) EXPECT_EQ(layer(2)[320 * j + i], pixel(sprite, j, 20 - i)) << i << "," << j;
}

TEST_F(SpriteTest, RotatedPutAtAnEighthTurnCutsTheCornersAndStaysInTheClipBox) {
    const Bytes sprite = make_sprite(21, 21, [](int, int) -> uint8_t { return 5; });
    TWLsetopaqueput();
    TWLrput(2, 0, 0, sprite.data(), 32, 100);
    // Both factors are about 181 in size here, so the corner's source column is (2560 - 1810 -
    // 1810) >> 8 = -5, outside the sprite. The centre samples itself at any angle.
    EXPECT_EQ(layer(2)[0], 0);
    EXPECT_EQ(layer(2)[20], 0);
    EXPECT_EQ(layer(2)[320 * 20], 0);
    EXPECT_EQ(layer(2)[320 * 10 + 10], 5);
    clip(kBand);
    std::memset(layer(2), 0, 0x10000);
    // At zoom 50 the image fills about half of its box, around rows 40 and 160 for the two puts.
    // Each therefore crosses a band edge, and the drawn rows must begin and end exactly there.
    TWLrput(2, 0, 30, sprite.data(), 32, 50);
    TWLrput(2, 50, 150, sprite.data(), 200, 50);
    std::vector<int> rows = changed_rows(Bytes(0x10000, 0), layer(2));
    EXPECT_EQ(rows.front(), 40);
    EXPECT_EQ(rows.back(), 159);
}

// Each drawn row is cut to the run of positions whose source lies inside the
// sprite; the run's ends must be exactly those of the position-by-position
// rule, for falling and rising steps, steps of 0 (on one axis, and on both
// when the zoom is so large that every position samples the centre) and the
// longest steps.
TEST_F(SpriteTest, RotatedPutMatchesThePositionByPositionRule) {
    struct Case { int w, h, x, y; Clip clip; };
    const Case cases[] = {{21, 21, 100, 50, kWhole}, {16, 10, -5, 190, kWhole}, {320, 200, 0, 0, kBand}, {33, 7, 300, -3, {10, 0, 309, 199}}};
    for (const Case& c : cases)
        for (int16_t angle : {0, 5, 32, 64, 100, 128, 160, 192, 250, -7})
            for (uint16_t zoom : {1, 3, 37, 80, 100, 250, 1000, 30000})
                for (bool opaque : {false, true}) {
                    const Bytes sprite = make_sprite(c.w, c.h, [](int col, int r) -> uint8_t { return uint8_t((col * 7 + r * 13) % 5 ? col + 3 * r + 1 : 0); });
                    fill_pattern(2, 3);
                    Bytes expect = snapshot(2);
                    clip(c.clip);
                    mode(opaque);
                    TWLrput(2, int16_t(c.x), int16_t(c.y), sprite.data(), angle, zoom);
                    // The rule uses the library's own cosine table, so this checks the drawing
                    // arithmetic and not the table's values.
                    expect_rotated(expect, sprite, c.x, c.y, angle, zoom, c.clip, opaque, st().cosine);
                    ASSERT_TRUE(std::equal(expect.begin(), expect.end(), layer(2))) << c.w << "x" << c.h << " angle " << angle << " zoom " << zoom << " " << opaque;
                }
}

// The run of each row follows from the row before: every angle of a full
// turn, odd sizes, boxes cut by each clip edge and a tall sprite whose first
// visible row lies far down it must still give the position-by-position result.
TEST_F(SpriteTest, RotatedPutMatchesThePositionByPositionRuleAtEveryAngle) {
    struct Case { int w, h, x, y; Clip clip; };
    // The 601-row sprite starts at y = -420, so its first visible row is 460. Its height needs
    // both bytes of the word.
    const Case cases[] = {{21, 21, 100, 50, kWhole}, {7, 13, 2, 35, kBand}, {25, 9, 310, 155, kBand}, {11, 601, 150, -420, kBand}};
    for (const Case& c : cases) {
        // The remainder plus 1 lies in 1..255, so a 0 comes only from the first condition, for
        // about a quarter of the pixels.
        const Bytes sprite = make_sprite(c.w, c.h, [](int col, int r) -> uint8_t { return uint8_t((col * 5 + r * 3) % 4 ? (col * 11 + r) % 255 + 1 : 0); });
        clip(c.clip);
        for (int angle = 0; angle < 256; ++angle)
            for (uint16_t zoom : {uint16_t(80), uint16_t(13)})
                for (bool opaque : {false, true}) {
                    fill_pattern(2, angle);
                    Bytes expect = snapshot(2);
                    mode(opaque);
                    TWLrput(2, int16_t(c.x), int16_t(c.y), sprite.data(), int16_t(angle), zoom);
                    expect_rotated(expect, sprite, c.x, c.y, angle, zoom, c.clip, opaque, st().cosine);
                    ASSERT_TRUE(std::equal(expect.begin(), expect.end(), layer(2))) << c.w << "x" << c.h << " angle " << angle << " zoom " << zoom << " " << opaque;
                }
    }
}

// Where each row's run begins and ends is followed from row to row; random
// sizes, angles, zooms, places and clip boxes must still give the rule's result.
TEST_F(SpriteTest, RotatedPutMatchesThePositionByPositionRuleOnRandomCases) {
    // A fixed seed, and a plain remainder instead of a library distribution, give the same cases
    // on every platform. Adding or reordering a draw changes all the cases after it.
    std::mt19937 rng(2026);
    const auto below = [&](int n) { return int(rng() % unsigned(n)); };
    for (int n = 0; n < 400; ++n) {
        // Three in four sizes stay within 40; the rest go up to 330 wide or 190 high, more than
        // the layer's width.
        const int w = 1 + below(below(4) ? 40 : 330), h = 1 + below(below(4) ? 40 : 190);
        Bytes sprite(size_t(4 + w * h));
        sprite[0] = uint8_t(w * 8), sprite[1] = uint8_t(w * 8 >> 8), sprite[2] = uint8_t(h), sprite[3] = uint8_t(h >> 8);
        for (size_t i = 4; i < sprite.size(); ++i) sprite[i] = below(3) ? uint8_t(1 + below(255)) : 0;
        // One case in four takes an exact quarter turn, where one of the factors is 0; the others
        // span three full turns from -256.
        const int angle = below(4) ? below(768) - 256 : 64 * below(4);
        const int zoom = below(6) ? 1 + below(400) : 1 + below(65535);
        // Places the sprite's centre from -50 to 369 across and -50 to 249 down, so some sprites
        // lie partly or wholly outside.
        const int x = below(420) - 50 - w / 2, y = below(300) - 50 - h / 2;
        // Left stays below 120 and right at 200 or more, top below 90 and bottom at 110 or more,
        // so the box is neither empty nor larger than the layer, as expect_rotated needs.
        const Clip c{int16_t(below(120)), int16_t(below(90)), int16_t(200 + below(120)), int16_t(110 + below(90))};
        const bool opaque = below(2);
        fill_pattern(2, n);
        Bytes expect = snapshot(2);
        clip(c);
        mode(opaque);
        TWLrput(2, int16_t(x), int16_t(y), sprite.data(), int16_t(angle), uint16_t(zoom));
        expect_rotated(expect, sprite, x, y, angle, zoom, c, opaque, st().cosine);
        ASSERT_TRUE(std::equal(expect.begin(), expect.end(), layer(2)))
            << w << "x" << h << " at " << x << "," << y << " angle " << angle << " zoom " << zoom << " " << opaque;
    }
}

TEST_F(SpriteTest, RotatedPutWithZoomZeroDrawsNothing) {
    const Bytes sprite = make_sprite(21, 21, numbered);
    TWLsetopaqueput();
    // Zoom and the new sizes are divisors in the step formulas, so 0 has no step at all. The
    // scaled put must likewise draw nothing for a width of 0 or a negative height.
    TWLrput(2, 0, 0, sprite.data(), 0, 0);
    TWLsput(2, 0, 0, sprite.data(), 0, 10);
    TWLsput(2, 0, 0, sprite.data(), 10, -3);
    EXPECT_TRUE(changed_rows(Bytes(0x10000, 0), layer(2)).empty());
}

// ---- TWLcopybox ----

struct BoxCase {
    // The source box has inclusive corners, as for TWLget; x and y are where its upper left corner
    // goes in layer dst.
    int src, x1, y1, x2, y2, dst, x, y;
    Clip clip;
};

TEST_F(SpriteTest, CopyBoxIsGetThenPut) {
    const BoxCase cases[] = {
        {1, 0, 0, 20, 20, 0, 100, 50, kWhole},      {1, 10, 30, 60, 80, 2, -20, 20, kBand},
        {2, 300, 150, 319, 199, 1, 310, 190, kWhole}, {0, 5, 5, 100, 40, 3, 0, 150, kBand},
        {1, 0, 0, 319, 199, 2, 0, 0, kWhole},         {1, 0, 0, 99, 199, 2, 200, 0, kWhole},
        {1, 0, 160, 319, 199, 2, 0, 0, kWhole},       {3, 50, 0, 80, 199, 1, 7, -60, {10, 0, 200, 199}},
        {1, -10, 190, 30, 210, 2, 40, 40, kWhole},    {1, 0, 0, 319, 199, 0, 0, 0, {0, 0, 999, 999}},
        // Boxes TWLget stores as the empty sprite: rows out of order, wider
        // than 8,191 pixels, more than 65,535 bytes.
        {2, 10, 50, 20, 40, 1, 100, 100, kWhole},     {1, -8000, 0, 300, 0, 2, 0, 0, kWhole},
        {1, 0, -10, 319, 199, 2, 0, 0, kWhole},
    };
    for (const BoxCase& c : cases)
        for (bool opaque : {false, true}) {
            // A different seed per layer, so pixels read from the wrong layer don't match.
            for (int l = 0; l <= 3; ++l) fill_pattern(l, l + c.x);
            clip(c.clip);
            mode(opaque);
            Bytes sprite(TWLsize(int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2)));
            TWLget(int16_t(c.src), int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2), sprite.data());
            const Bytes before = snapshot(c.dst);
            TWLput(int16_t(c.dst), int16_t(c.x), int16_t(c.y), sprite.data());
            const Bytes want = snapshot(c.dst);
            // Puts the target back as it was before the reference put. Otherwise the copy would
            // run over the finished result, and a copy that drew nothing would pass.
            std::memcpy(layer(c.dst), before.data(), 0x10000);
            // Layer 4 takes no part in any case, so a change there would mean it was used as
            // scratch space.
            const Bytes source = snapshot(c.src), layer4 = snapshot(4);
            TWLcopybox(int16_t(c.src), int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2), int16_t(c.dst), int16_t(c.x), int16_t(c.y));
            EXPECT_TRUE(std::equal(want.begin(), want.end(), layer(c.dst))) << "case " << (&c - cases) << " opaque " << opaque;
            EXPECT_TRUE(std::equal(source.begin(), source.end(), layer(c.src)));
            EXPECT_TRUE(std::equal(layer4.begin(), layer4.end(), layer(4))) << "another layer was touched";
            // FFFFh stands for no layer mapped. After a copy the window may hold pages of two
            // layers, so the state must not name one, or later drawing would trust a stale
            // mapping.
            EXPECT_EQ(st().window_page, 0xFFFF);
        }
}

TEST_F(SpriteTest, CopyBoxWithinOneLayerDrawsNothing) {
    fill_pattern(2, 1);
    const Bytes before = snapshot(2);
    // Sets a value that differs from FFFFh, so the check below proves that the call resets it even
    // when it draws nothing.
    st().window_page = 0;
    TWLcopybox(2, 0, 0, 20, 20, 2, 30, 30);
    TWLcopybox(0, 0, 0, 20, 20, 0, 30, 30);
    EXPECT_EQ(snapshot(2), before);
    EXPECT_EQ(st().window_page, 0xFFFF);
}

TEST_F(SpriteTest, CopyBoxMapsOnlyWhatItsRowsNeedAndDrawingFindsItsLayerAfterwards) {
    fill_pattern(1, 0);
    fill_pattern(3, 1);
    TWLsetopaqueput();
    machine->ems().reset_counters();
    TWLcopybox(1, 0, 0, 20, 20, 3, 0, 0);  // one page on each side
    // The box ends at offset 320 * 20 + 20 = 6,420, inside the first 16,384-byte page of each
    // layer, so pages further down need no mapping.
    EXPECT_EQ(machine->ems().counters().map_requests, 4u);
    // The window now shows pages of layers 1 and 3; the resolver must map afresh.
    Bytes b(TWLsize(0, 0, 9, 0));
    TWLget(2, 0, 0, 9, 0, b.data());
    // Layer 2 was not filled and layers 1 and 3 were, so a stale window would return their
    // patterns.
    EXPECT_TRUE(std::equal(b.begin() + 4, b.end(), layer(2)));
    TWLget(3, 0, 0, 9, 0, b.data());
    // The opaque copy put layer 1's corner at the same place in layer 3, so the first ten pixels
    // of both must agree.
    EXPECT_TRUE(std::equal(b.begin() + 4, b.end(), layer(1)));
}

}  // namespace
