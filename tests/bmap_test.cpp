/*
 * Checks the 256 by 256 blender map: making it, reading and setting its entries, blending boxes
 * and sprites through it, and keeping it in a 65,536-byte file. The entry for drawn colour f over
 * background b lies at f * 256 + b. The fixture starts a machine with four layers over a temp
 * folder; the map is then made by the test itself, because one test needs the calls to run without
 * it. Tests write map, layer, clip box and put mode directly in the machine's memory and state,
 * make a TWL call, then compare the bytes with a result worked out pixel by pixel.
 */
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/resolver.h"
#include "fixture.h"
#include "full_disk.h"
#include "temp_dir.h"

namespace {

// C: is a temp folder, D: the same folder but not ready, E: write-protected.
struct BmapTest : MachineTest {
    void SetUp() override {
        pc::MachineConfig cfg;
        root = tmp.path.string();
        // The flags after the folder are "not ready", then "write-protected"; C: leaves both at
        // their defaults.
        cfg.disk.drives = {{'C', root}, {'D', root, true, false}, {'E', root, false, true}};
        rebuild(cfg);
        // A fatal failure here keeps the test body from running, so tests may rely on layers 1 to
        // 4.
        ASSERT_EQ(TWLinit(4, 0), 0);
    }
    // Offscreen layers share one page-frame window, so a pointer kept from here shows its layer
    // only until another one is mapped.
    uint8_t* layer(int16_t l) { return twl::resolve_layer(l); }
    // Looks the segment up at each call; it means something only once TWLinitbmap has succeeded.
    uint8_t* map() { return mem().at(st().bmap_seg, 0); }
    twl_testing::TempDir tmp;
    std::string root;
};

// Builds a put buffer: the width in bits and the height as low-byte-first words, then the pixels
// row by row. A width of 320 is stored as 2560, bytes 0 and 10. The height follows from the pixel
// count, which must be a multiple of the width; height_word stores a different one on purpose.
std::vector<uint8_t> sprite(int width, const std::vector<uint8_t>& pixels, int height_word = -1) {
    int height = int(pixels.size()) / width;
    if (height_word < 0) height_word = height;
    std::vector<uint8_t> b(4 + pixels.size());
    b[0] = uint8_t(width * 8), b[1] = uint8_t(width * 8 >> 8), b[2] = uint8_t(height_word), b[3] = uint8_t(height_word >> 8);
    std::copy(pixels.begin(), pixels.end(), b.begin() + 4);
    return b;
}

TEST_F(BmapTest, WithoutAMapNothingHappens) {
    // The layer holds 7 and the box and sprite use colour 1, so a blend through the entry (1, 7)
    // attempted below would show as a changed pixel.
    std::memset(layer(1), 7, 64000);
    auto buf = sprite(2, {1, 1, 1, 1});
    EXPECT_EQ(TWLgetbmap(0, 0), -1);
    TWLsetbmap(1, 7, 200);
    TWLbboxf(1, 0, 0, 9, 9, 1);
    TWLbput(1, 0, 0, buf.data());
    EXPECT_TRUE(std::all_of(layer(1), layer(1) + 64000, [](uint8_t b) { return b == 7; }));
    EXPECT_EQ(TWLloadbmap("MAP.BM"), 1);
    EXPECT_EQ(TWLsavebmap("MAP.BM"), 1);
    EXPECT_FALSE(std::filesystem::exists(tmp.path / "MAP.BM"));  // no file touched
    ASSERT_EQ(TWLinitbmap(), 0);
    EXPECT_EQ(TWLgetbmap(0, 0), 0);
}

TEST_F(BmapTest, EntriesAreForegroundMajorAndUseLowBytes) {
    ASSERT_EQ(TWLinitbmap(), 0);
    // Steps of 15 take in both ends of a row, since 17 * 15 = 255.
    for (int f = 0; f < 256; ++f)
        for (int b = 0; b < 256; b += 15) ASSERT_EQ(TWLgetbmap(int16_t(f), int16_t(b)), f);
    TWLsetbmap(0x101, 0x203, 0x1FF);  // entry (1, 3) <- 255
    EXPECT_EQ(map()[1 * 256 + 3], 255);
    EXPECT_EQ(TWLgetbmap(257, 3), 255);
    // -253 is FF03h, whose low byte is 3, so this reads the same entry (1, 3).
    EXPECT_EQ(TWLgetbmap(1, -253), 255);
    // The mirrored entry still has its identity value, which rules out background-major order.
    EXPECT_EQ(TWLgetbmap(3, 1), 3);
}

TEST_F(BmapTest, BboxfTintsThroughRowOfTheColourAndIgnoresTheClipBox) {
    ASSERT_EQ(TWLinitbmap(), 0);
    TWLsetbmap(1, 7, 200);
    uint8_t* p = layer(1);
    // Backgrounds 7, 0 and 9 take turns. Only 7 has a changed entry under colour 1, so inside the
    // box 7 becomes 200 while 0 and 9 become 1.
    for (int i = 0; i < 64000; ++i) p[i] = uint8_t(i % 3 == 0 ? 7 : i % 3 == 1 ? 0 : 9);
    // The clip box shrinks to the point (100, 100), outside the tinted box; a box call that obeyed
    // it would draw nothing.
    st().clip_left = st().clip_right = st().clip_top = st().clip_bottom = 100;
    TWLbboxf(1, 10, 20, 30, 25, 1);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            int i = 320 * y + x;
            uint8_t before = uint8_t(i % 3 == 0 ? 7 : i % 3 == 1 ? 0 : 9);
            bool inside = x >= 10 && x <= 30 && y >= 20 && y <= 25;
            ASSERT_EQ(p[i], inside ? (before == 7 ? 200 : 1) : before) << x << "," << y;
        }
}

TEST_F(BmapTest, BboxfCutsCornersToTheLayerAndSkipsBoxesOutOfOrder) {
    ASSERT_EQ(TWLinitbmap(), 0);
    uint8_t* p = layer(1);
    // A layer has 65,536 bytes and the picture 64,000; the 1,536 after it are marked to catch a
    // box that runs past row 199.
    std::memset(p + 64000, 0xAA, 1536);
    // Cut to columns 300 to 319 and rows 190 to 199, so column 299 keeps its 0.
    TWLbboxf(1, 300, 190, 400, 1000, 5);
    // Only the corner pixel (0, 0) of this box lies on the layer.
    TWLbboxf(1, -50, -50, 0, 0, 6);
    EXPECT_EQ(p[320 * 199 + 319], 5);
    EXPECT_EQ(p[320 * 190 + 299], 0);
    EXPECT_EQ(p[0], 6);
    EXPECT_TRUE(std::all_of(p + 64000, p + 65536, [](uint8_t b) { return b == 0xAA; }));
    // Left past right here, top past bottom in the next call: the corners are not swapped, so
    // colour 4 must appear nowhere.
    TWLbboxf(1, 20, 20, 10, 30, 4);
    TWLbboxf(1, 10, 30, 20, 20, 4);
    EXPECT_EQ(std::count(p, p + 64000, 4), 0);
}

TEST_F(BmapTest, BputBlendsWhatPutWouldWriteInEitherPutMode) {
    ASSERT_EQ(TWLinitbmap(), 0);
    TWLsetbmap(0, 7, 50);
    TWLsetbmap(1, 7, 200);
    auto buf = sprite(3, {0, 1, 5});
    // Mode 0 leaves the background under a sprite pixel of 0, so 7 stays. A non-zero mode, even
    // with just the top bit set, blends the 0 as well and gives entry (0, 7), which is 50. Colour
    // 5 over 7 still has its identity entry.
    struct Case { uint16_t put_mode; uint8_t expected[3]; } cases[] = {{0, {7, 200, 5}}, {1, {50, 200, 5}}, {0x8000, {50, 200, 5}}};
    for (const Case& c : cases) {
        std::memset(layer(2), 7, 64000);
        st().put_mode = c.put_mode;
        TWLbput(2, 100, 50, buf.data());
        const uint8_t* row = layer(2) + 320 * 50 + 100;
        EXPECT_EQ(std::vector<uint8_t>(row, row + 3), std::vector<uint8_t>(c.expected, c.expected + 3)) << c.put_mode;
        EXPECT_EQ(row[-1], 7);
        EXPECT_EQ(row[3], 7);
    }
}

TEST_F(BmapTest, BputWalksTheSpriteAsPutDoes) {
    ASSERT_EQ(TWLinitbmap(), 0);
    std::vector<uint8_t> pixels(21 * 21);
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 21; ++c) pixels[r * 21 + c] = uint8_t(r * 21 + c % 200 + 1);
    auto buf = sprite(21, pixels);
    struct Case { int16_t x, y; int first_row, last_row, first_col; } cases[] = {
        {100, 30, 10, 20, 0},   // rows above the clip box skipped
        {100, 150, 0, 9, 0},    // the first row below it ends the put
        {-5, 60, 0, 20, 5},     // columns left of it skipped
    };
    for (const Case& c : cases) {
        TWLclearlayer(1);
        // With rows 40 to 159 open, a sprite at y 30 starts at its row 10 and one at y 150 ends at
        // its row 9.
        st().clip_left = 0, st().clip_right = 319, st().clip_top = 40, st().clip_bottom = 159;
        TWLbput(1, c.x, c.y, buf.data());
        const uint8_t* p = layer(1);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                int r = y - c.y, col = x - c.x;
                bool drawn = r >= c.first_row && r <= c.last_row && col >= c.first_col && col < 21;
                ASSERT_EQ(p[320 * y + x], drawn ? pixels[r * 21 + col] : 0) << c.x << "," << c.y << " at " << x << "," << y;
            }
    }
    // Only the height word's low byte counts.
    TWLclearlayer(1);
    // 0102h has the low byte 2, so of the four pixel rows just those at y 100 and 101 are drawn.
    auto tall = sprite(1, {9, 9, 9, 9}, 0x0102);
    TWLbput(1, 0, 100, tall.data());
    EXPECT_EQ(layer(1)[320 * 101], 9);
    EXPECT_EQ(layer(1)[320 * 102], 0);
}

// Every run length the blending goes through in pieces (16, 8, single
// pixels), against the map read pixel by pixel.
TEST_F(BmapTest, BlendingMatchesTheMapAtEveryRunLength) {
    ASSERT_EQ(TWLinitbmap(), 0);
    // The fixed seed makes a failure repeat with the same map, sprites and backgrounds.
    std::mt19937 rng(5);
    for (int i = 0; i < 65536; ++i) map()[i] = uint8_t(rng());
    uint8_t* p = layer(1);
    for (int width : {1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 73, 320}) {
        std::vector<uint8_t> pixels(size_t(width) * 3);
        // About a third of the pixels are 0, so that drawn and undrawn ones mix within a run.
        for (uint8_t& v : pixels) v = rng() % 3 ? uint8_t(rng()) : 0;
        auto buf = sprite(width, pixels);
        for (uint16_t mode : {0, 1}) {
            for (int i = 0; i < 64000; ++i) p[i] = uint8_t(rng());
            std::vector<uint8_t> before(p, p + 64000);
            st().put_mode = mode;
            TWLbput(1, 0, 10, buf.data());
            // The one-row box has the sprite's width, which sends the same run length through the
            // box's blending too.
            TWLbboxf(1, 0, 20, int16_t(width - 1), 20, 77);
            // Rows 9, 13 to 19 and 21 are checked as well; nothing may be blended there.
            for (int y = 9; y <= 21; ++y)
                for (int x = 0; x < 320; ++x) {
                    const int i = 320 * y + x;
                    uint8_t want = before[i];
                    if (y >= 10 && y < 13 && x < width) {
                        uint8_t c = pixels[size_t((y - 10) * width + x)];
                        if (c != 0 || mode != 0) want = map()[c << 8 | before[i]];
                    }
                    if (y == 20 && x < width) want = map()[77 << 8 | before[i]];
                    ASSERT_EQ(p[i], want) << "width " << width << " mode " << mode << " at " << x << "," << y;
                }
        }
    }
}

// Every width from 1 to 130 and a full row, each sprite kind (all drawn,
// none drawn, alternating, runs of 7, random), put against each layer edge
// and cut by it, in both put modes, against a put pixel by pixel: the
// kernels take rows in blocks of 64, 32 or pairs of rows, or a sprite whose
// rows are not cut as one run of blocks of 64 that cross rows (at 64 rows a
// block starts at every column of an odd width), skip or pack undrawn
// pixels and read no byte past a row or the sprite.
TEST_F(BmapTest, BputMatchesAPixelByPixelPutAtEveryWidthAndEdge) {
    ASSERT_EQ(TWLinitbmap(), 0);
    std::mt19937 rng(11);
    for (int i = 0; i < 65536; ++i) map()[i] = uint8_t(rng());
    uint8_t* p = layer(1);
    std::vector<uint8_t> start(64000);
    for (uint8_t& b : start) b = uint8_t(rng());
    std::vector<int> widths(130);
    for (int w = 1; w <= 130; ++w) widths[size_t(w - 1)] = w;
    widths.push_back(320);
    const auto colour = [&](int kind, int r, int c) -> uint8_t {
        // Never 0, so that "drawn" and "undrawn" in the kinds below hold exactly.
        const uint8_t any = uint8_t(rng() % 255 + 1);
        switch (kind) {
            case 0: return any;
            case 1: return 0;
            case 2: return (r + c) % 2 ? any : 0;
            case 3: return (c / 7 + r) % 2 ? 0 : any;
            default: return rng() % 2 ? any : 0;
        }
    };
    for (int width : widths)
        for (int height : {1, 2, 5, 64})
            for (int kind = 0; kind < 5; ++kind) {
                std::vector<uint8_t> pixels(size_t(width * height));
                for (int r = 0; r < height; ++r)
                    for (int c = 0; c < width; ++c) pixels[size_t(r * width + c)] = colour(kind, r, c);
                const auto buf = sprite(width, pixels);
                // In order: the top left corner, flush with the bottom right, cut by the left
                // edge, cut by the right edge, one row above the top, and just one row on the
                // layer. At width 5 the third starts at x -2 and the fourth at 317, where three
                // columns show.
                const struct { int x, y; } places[] = {{0, 0}, {320 - width, 200 - height}, {-width / 2, 7},
                                                       {320 - (width + 1) / 2, 100}, {3, -1}, {17, 199}};
                for (const auto& at : places)
                    for (uint16_t mode : {0, 1}) {
                        std::copy(start.begin(), start.end(), p);
                        // The expected picture starts from the same background as the layer and
                        // covers all of it, so a write outside the sprite fails the comparison
                        // too.
                        std::vector<uint8_t> want = start;
                        for (int r = 0; r < height; ++r)
                            for (int c = 0; c < width; ++c) {
                                const int x = at.x + c, y = at.y + r;
                                const uint8_t v = pixels[size_t(r * width + c)];
                                if (x < 0 || x > 319 || y < 0 || y > 199 || (v == 0 && mode == 0)) continue;
                                uint8_t& b = want[size_t(320 * y + x)];
                                b = map()[v << 8 | b];
                            }
                        st().put_mode = mode;
                        TWLbput(1, int16_t(at.x), int16_t(at.y), buf.data());
                        ASSERT_EQ(std::memcmp(p, want.data(), 64000), 0)
                            << "width " << width << " height " << height << " kind " << kind << " at " << at.x << ","
                            << at.y << " mode " << mode;
                    }
            }
}

TEST_F(BmapTest, SaveAndLoadRoundTrip) {
    ASSERT_EQ(TWLinitbmap(), 0);
    // Adding i >> 8 makes the rows of the map differ: entry 0 is 0 and entry 256 is 1 (7,937
    // modulo 256). A file with a row repeated or misplaced would not match.
    for (int i = 0; i < 65536; ++i) map()[i] = uint8_t(i * 31 + (i >> 8));
    std::vector<uint8_t> saved(map(), map() + 65536);
    ASSERT_EQ(TWLsavebmap("TINT.MAP"), 0);
    std::string file = tmp.read("TINT.MAP");
    ASSERT_EQ(file.size(), 65536u);
    EXPECT_EQ(0, std::memcmp(file.data(), saved.data(), 65536));

    // Cleared first, so that the values can only come back from the file.
    std::memset(map(), 0, 65536);
    EXPECT_EQ(TWLloadbmap(std::string("tint.map")), 0);  // text form; names match case-insensitively
    EXPECT_EQ(std::vector<uint8_t>(map(), map() + 65536), saved);

    tmp.write("TINT.MAP", std::string(65536, '\x11'));
    EXPECT_EQ(TWLsavebmap(std::string("TINT.MAP")), 0);  // an existing file is replaced
    EXPECT_EQ(0, std::memcmp(tmp.read("TINT.MAP").data(), saved.data(), 65536));
}

TEST_F(BmapTest, FailuresReportTheirCodeWithoutPrompting) {
    ASSERT_EQ(TWLinitbmap(), 0);
    std::vector<uint8_t> fresh(map(), map() + 65536);
    // Vector 24h is the DOS critical-error handler; a call may replace it while it works but must
    // put it back, on failure as well.
    const pc::FarAddr before = mem().vector(0x24);
    struct Case { const char* what; bool save; const char* name; int16_t result; } cases[] = {
        {"missing file", false, "NOPE.MAP", 2},
        {"drive not ready", false, "D:MAP.BM", 2},
        {"drive not ready", true, "D:MAP.BM", 2},
        {"write-protected", true, "E:MAP.BM", 2},
        {"a path that is no 8.3 name", true, "FAR/TOO/LONGNAMEHERE.MAP", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.save ? TWLsavebmap(c.name) : TWLloadbmap(c.name), c.result) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(map(), map() + 65536), fresh) << c.what;
        EXPECT_EQ(mem().vector(0x24), before) << c.what;  // the guard is gone again
    }
    // Counted over all the cases together: no drive error reached the user as a prompt.
    EXPECT_EQ(machine->dos().prompts(), 0u);
}

TEST_F(BmapTest, ASaveThatDoesNotReachTheDiskIsThree) {
    ASSERT_EQ(TWLinitbmap(), 0);
    // All three are below the map's 65,536 bytes, the last by just six.
    for (rlim_t room : {rlim_t(1000), rlim_t(40000), rlim_t(65530)}) {
        int16_t result;
        {
            // The inner scope ends FullDisk before the result is checked, so a failure is not
            // reported while it is still in force.
            FullDisk full(room);
            result = TWLsavebmap("FULL.MAP");
        }
        EXPECT_EQ(result, 3) << room;
    }
}

TEST_F(BmapTest, AShortFileIsResultThreeAndLeavesTheRestOfTheMap) {
    ASSERT_EQ(TWLinitbmap(), 0);
    // Less than half the map, exactly half, and past the half.
    for (size_t size : {size_t(1000), size_t(32768), size_t(40000)}) {
        std::vector<uint8_t> fresh(map(), map() + 65536);
        tmp.write("SHORT.MAP", std::string(size, '\xEE'));
        EXPECT_EQ(TWLloadbmap("SHORT.MAP"), 3) << size;
        for (size_t i = 0; i < 65536; ++i) ASSERT_EQ(map()[i], i < size ? 0xEE : fresh[i]) << size << " at " << i;
        // Puts the identity entries back, so that the next size is compared with a whole map
        // again.
        std::memcpy(map(), fresh.data(), 65536);
    }
    tmp.write("LONG.MAP", std::string(70000, '\x22'));
    EXPECT_EQ(TWLloadbmap("LONG.MAP"), 0);  // the first 65,536 bytes are the map
    EXPECT_EQ(map()[65535], 0x22);
}

}  // namespace
