#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "core/resolver.h"
#include "fixture.h"

namespace {

using Point = std::pair<int, int>;  // x, y
using Points = std::set<Point>;

struct Span {
    int y, from, to;
    bool operator==(const Span&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Span& s) { return os << "row " << s.y << ": " << s.from << ".." << s.to; }

constexpr uint8_t kTail = 0xA5;

// Draws on layer 1, which starts all 0; its tail is filled with a marker that
// must survive every test.
struct DrawTest : LayersTest {
    void SetUp() override {
        LayersTest::SetUp();
        std::fill(px() + 64000, px() + 0x10000, kTail);
    }
    void TearDown() override {
        const uint8_t* p = px();
        EXPECT_EQ(std::count(p + 64000, p + 0x10000, kTail), 1536) << "bytes behind the pixels were written";
    }
    uint8_t* px() { return twl::resolve_layer(1); }
    uint8_t at(int x, int y) { return px()[y * 320 + x]; }
    void clear() { std::fill(px(), px() + 64000, 0); }
    Points lit() {
        Points out;
        for (int i = 0; i < 64000; ++i)
            if (px()[i]) out.insert({i % 320, i / 320});
        return out;
    }
    // Each lit row as one span; a row with a gap fails.
    std::vector<Span> spans() {
        std::map<int, std::vector<int>> rows;
        for (auto [x, y] : lit()) rows[y].push_back(x);
        std::vector<Span> out;
        for (auto& [y, xs] : rows) {
            EXPECT_EQ(int(xs.size()), xs.back() - xs.front() + 1) << "gap in row " << y;
            out.push_back({y, xs.front(), xs.back()});
        }
        return out;
    }
    std::vector<int> row(int y, int from, int to) {
        std::vector<int> out;
        for (int x = from; x <= to; ++x) out.push_back(at(x, y));
        return out;
    }
};

Points inside(const Points& all, int l, int t, int r, int b) {
    Points out;
    for (auto [x, y] : all)
        if (x >= l && x <= r && y >= t && y <= b) out.insert({x, y});
    return out;
}

// ---- Clip box and pixels ----

TEST_F(DrawTest, ClipBoxOrdersCornersAndStoresThemUnclamped) {
    struct Case {
        int16_t x1, y1, x2, y2, left, right, top, bottom;
    } cases[] = {
        {300, 150, 20, 10, 20, 300, 10, 150},
        {20, 10, 300, 150, 20, 300, 10, 150},
        {-50, 400, 500, -7, -50, 500, -7, 400},
    };
    for (const Case& c : cases) {
        TWLsetclipbox(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(st().clip_left, c.left);
        EXPECT_EQ(st().clip_right, c.right);
        EXPECT_EQ(st().clip_top, c.top);
        EXPECT_EQ(st().clip_bottom, c.bottom);
    }
}

TEST_F(DrawTest, PsetWritesOnlyInsideTheClipBoxAndPointReadsEverywhere) {
    TWLsetclipbox(10, 10, 20, 20);
    struct Case {
        int16_t x, y;
        bool written;
    } cases[] = {{9, 15, false}, {21, 15, false}, {15, 9, false}, {15, 21, false}, {10, 10, true}, {20, 20, true}};
    for (const Case& c : cases) {
        TWLpset(1, c.x, c.y, 0x107);  // the low byte is the colour
        EXPECT_EQ(at(c.x, c.y), c.written ? 7 : 0) << c.x << "," << c.y;
    }
    px()[5 * 320 + 300] = 200;  // outside the clip box
    EXPECT_EQ(TWLpoint(1, 300, 5), 200);
    EXPECT_EQ(TWLpoint(1, 20, 20), 7);
    EXPECT_EQ(TWLpoint(1, 319, 199), 0);
}

TEST_F(DrawTest, ClipBoxBeyondTheLayerClipsAtTheLayerEdge) {
    TWLsetclipbox(-50, -50, 400, 300);
    TWLpset(1, -1, 1, 9);   // would be (319, 0) in a linear run
    TWLpset(1, 320, 0, 9);  // would be (0, 1)
    TWLpset(1, 0, 200, 9);  // would be the tail
    TWLpset(1, 5, -1, 9);
    EXPECT_TRUE(lit().empty());
    TWLline(1, -10, 100, 330, 100, 3);
    Points row100;
    for (int x = 0; x < 320; ++x) row100.insert({x, 100});
    EXPECT_EQ(lit(), row100);
    // Figures reaching far beyond the layer on every side; the tail marker
    // is checked after the test.
    TWLline(1, 400, -50, -50, 400, 4);
    TWLtri(1, -40, -40, 380, 50, -40, 260, 5);
    TWLgtri(1, -40, 290, 1, 380, 150, 99, 160, -60, 200);
    TWLellipse(1, 160, 100, 170, 110, 6);
    EXPECT_EQ(at(0, 0), 5);
    // A box wholly outside the layer lets nothing be drawn.
    clear();
    TWLsetclipbox(330, 0, 400, 199);
    TWLline(1, 0, 0, 319, 199, 3);
    TWLtri(1, 0, 0, 319, 0, 0, 199, 5);
    TWLgtri(1, 0, 0, 1, 319, 0, 2, 0, 199, 3);
    TWLellipse(1, 160, 100, 150, 90, 6);
    TWLpset(1, 319, 0, 9);
    EXPECT_TRUE(lit().empty());
}

TEST_F(DrawTest, PointOutsideTheLayerIsZero) {
    std::fill(px(), px() + 64000, 1);
    for (auto [x, y] : std::vector<Point>{{-1, 0}, {320, 0}, {0, -1}, {0, 200}, {-32768, 32767}})
        EXPECT_EQ(TWLpoint(1, int16_t(x), int16_t(y)), 0) << x << "," << y;
}

TEST_F(DrawTest, MissingLayerDrawsNothing) {
    for (int16_t l : {int16_t(5), int16_t(-1)}) {
        TWLpset(l, 1, 1, 9);
        TWLline(l, 0, 0, 319, 199, 9);
        TWLbox(l, 0, 0, 319, 199, 9);
        TWLboxf(l, 0, 0, 319, 199, 9);
        TWLtri(l, 0, 0, 319, 0, 0, 199, 9);
        TWLgtri(l, 0, 0, 1, 319, 0, 2, 0, 199, 3);
        TWLscroll(l, 0, 1);
        TWLellipse(l, 100, 100, 50, 50, 9);
        EXPECT_EQ(TWLpoint(l, 1, 1), 0);
    }
    for (int16_t l = 0; l <= 4; ++l) {
        const uint8_t* p = twl::resolve_layer(l);
        EXPECT_EQ(std::count(p, p + 64000, 0), 64000) << "layer " << l;
    }
}

TEST_F(DrawTest, RandomArgumentsNeverReachOutsideTheLayer) {
    // Draw on layer 2 with any 16-bit numbers, clip box included; layers 1
    // and 3 around it and layer 2's tail must stay as they were.
    uint8_t* l2 = twl::resolve_layer(2);
    std::fill(l2 + 64000, l2 + 0x10000, kTail);
    std::mt19937 rng(9);
    auto any = [&] { return int16_t(rng()); };
    bool wide = false;  // any number, or one near the layer
    auto n = [&] { return wide ? any() : int16_t(int(rng() % 800) - 240); };
    for (int i = 0; i < 3000; ++i) {
        wide = i & 1;
        TWLsetclipbox(n(), n(), n(), n());
        switch (i % 8) {
            case 0: TWLpset(2, n(), n(), any()); break;
            case 1: TWLline(2, n(), n(), n(), n(), any()); break;
            case 2: TWLbox(2, n(), n(), n(), n(), any()); break;
            case 3: TWLboxf(2, n(), n(), n(), n(), any()); break;
            case 4: TWLtri(2, n(), n(), n(), n(), n(), n(), any()); break;
            case 5: TWLgtri(2, n(), n(), any(), n(), n(), any(), n(), n(), any()); break;
            case 6: TWLscroll(2, n(), n()); break;
            case 7: TWLellipse(2, n(), n(), n(), n(), any()); break;
        }
        TWLpoint(2, n(), n());
    }
    l2 = twl::resolve_layer(2);
    EXPECT_EQ(std::count(l2 + 64000, l2 + 0x10000, kTail), 1536);
    for (int16_t l : {int16_t(1), int16_t(3)}) {
        const uint8_t* p = twl::resolve_layer(l);
        EXPECT_EQ(std::count(p, p + 64000, 0), 64000) << "layer " << l;
    }
}

// ---- Lines ----

TEST_F(DrawTest, LinesStepAsBresenhamWithTheSteepRuleOneLower) {
    struct Case {
        int16_t x1, y1, x2, y2;
        Points expect;
    } cases[] = {
        {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
        {2, 1, 0, 0, {{2, 1}, {1, 0}, {0, 0}}},  // the reverse covers other pixels
        {0, 0, 1, 2, {{0, 0}, {0, 1}, {1, 2}}},
        {0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {1, 2, 0, 0, {{1, 2}, {1, 1}, {0, 0}}},
        {7, 9, 7, 9, {{7, 9}}},
        {5, 3, 1, 3, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
    };
    for (const Case& c : cases) {
        clear();
        TWLline(1, c.x1, c.y1, c.x2, c.y2, 12);
        EXPECT_EQ(lit(), c.expect) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST_F(DrawTest, RandomLinesRunEndToEndAndClipToExactlyTheirInsidePart) {
    std::mt19937 rng(4);
    for (int i = 0; i < 200; ++i) {
        const int x1 = int(rng() % 320), y1 = int(rng() % 200), x2 = int(rng() % 320), y2 = int(rng() % 200);
        TWLsetclipbox(0, 0, 319, 199);
        clear();
        TWLline(1, int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), 1);
        const Points whole = lit();
        const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
        ASSERT_EQ(int(whole.size()), std::max(dx, dy) + 1);
        ASSERT_TRUE(whole.count({x1, y1}) && whole.count({x2, y2}));

        TWLsetclipbox(40, 30, 250, 170);
        clear();
        TWLline(1, int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), 1);
        ASSERT_EQ(lit(), inside(whole, 40, 30, 250, 170)) << x1 << "," << y1 << " to " << x2 << "," << y2;
    }
}

TEST_F(DrawTest, LinesBeyondSixteenBitsStepTrue) {
    TWLline(1, -20000, 100, 20000, 100, 1);  // doubled distance 80,000
    TWLline(1, -30000, -30000, 30000, 30000, 2);
    TWLline(1, 300, -32768, 300, 32767, 3);
    Points expect;
    for (int x = 0; x < 320; ++x) expect.insert({x, 100});
    for (int k = 0; k < 200; ++k) expect.insert({k, k});
    for (int y = 0; y < 200; ++y) expect.insert({300, y});
    EXPECT_EQ(lit(), expect);
    EXPECT_EQ(at(100, 100), 2);
    EXPECT_EQ(at(300, 150), 3);
}

// ---- Boxes ----

TEST_F(DrawTest, BoxOutlineKeepsCornersInTheOrderGiven) {
    auto row = [](int y, int from, int to) {
        Points p;
        for (int x = from; x <= to; ++x) p.insert({x, y});
        return p;
    };
    auto join = [](Points a, const Points& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    struct Case {
        int16_t x1, y1, x2, y2;
        Points expect;
    } cases[] = {
        {10, 20, 4, 23, {{10, 20}, {10, 21}, {4, 21}, {10, 22}, {4, 22}, {10, 23}}},
        {10, 20, 5, 23, {{10, 21}, {5, 21}, {10, 22}, {5, 22}}},
        {4, 23, 10, 20, row(23, 4, 10)},
        {3, 8, 9, 8, row(8, 3, 9)},
        {3, 8, 9, 9, join(row(8, 3, 9), row(9, 3, 9))},
        {6, 2, 6, 5, {{6, 2}, {6, 3}, {6, 4}, {6, 5}}},
        {2, 2, 5, 5, join(join(row(2, 2, 5), row(5, 2, 5)), {{2, 3}, {5, 3}, {2, 4}, {5, 4}})},
        // Reaching outside the layer: only the pixels inside it.
        {-10, 5, 330, 195, join(row(5, 0, 319), row(195, 0, 319))},
        {-4, -3, 2, 1, join(row(1, 0, 2), {{2, 0}})},
        {317, 198, 325, 250, join(row(198, 317, 319), {{317, 199}})},
    };
    for (const Case& c : cases) {
        clear();
        TWLbox(1, c.x1, c.y1, c.x2, c.y2, 9);
        EXPECT_EQ(lit(), c.expect) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST_F(DrawTest, FilledBoxIgnoresClipBoxStaysInTheLayerAndNeedsOrderedCorners) {
    TWLsetclipbox(100, 100, 110, 110);
    struct Case {
        int16_t x1, y1, x2, y2;
        std::vector<Span> expect;
    } cases[] = {
        {3, 4, 6, 6, {{4, 3, 6}, {5, 3, 6}, {6, 3, 6}}},
        {0, 0, 0, 0, {{0, 0, 0}}},
        {-5, 198, 400, 900, {{198, 0, 319}, {199, 0, 319}}},
        {318, -9, 330, 1, {{0, 318, 319}, {1, 318, 319}}},
        {6, 4, 3, 6, {}},
        {3, 6, 6, 4, {}},
        {320, 0, 400, 10, {}},
        {-32768, -32768, 32767, -1, {}},
    };
    for (const Case& c : cases) {
        clear();
        TWLboxf(1, c.x1, c.y1, c.x2, c.y2, 9);
        EXPECT_EQ(spans(), c.expect) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
    clear();
    TWLboxf(1, -32768, -32768, 32767, 32767, 0x1FE);
    EXPECT_EQ(std::count(px(), px() + 64000, 0xFE), 64000);
}

// ---- Triangles ----

TEST_F(DrawTest, TrianglesFillTheirEdgeTablesRows) {
    struct Case {
        int16_t v[6];
        int16_t clip_top;
        std::vector<Span> expect;
    } cases[] = {
        {{10, 0, 0, 10, 20, 10}, 0, {{0, 10, 10}, {1, 9, 11}, {2, 8, 12}, {3, 7, 13}, {4, 6, 14}, {5, 5, 15},
                                     {6, 4, 16}, {7, 3, 17}, {8, 2, 18}, {9, 1, 19}, {10, 0, 20}}},
        {{0, 0, 10, 3, 0, 3}, 0, {{0, 0, 0}, {1, 0, 3}, {2, 0, 6}, {3, 0, 10}}},
        // The same triangle: the bottom row now comes from the long edge.
        {{0, 0, 0, 3, 10, 3}, 0, {{0, 0, 0}, {1, 0, 3}, {2, 0, 6}, {3, 0, 9}}},
        // Its mirror image.
        {{10, 0, 10, 3, 0, 3}, 0, {{0, 10, 10}, {1, 6, 10}, {2, 3, 10}, {3, 0, 10}}},
        // The sort leaves (0,0), (0,3), (10,3).
        {{10, 3, 0, 3, 0, 0}, 0, {{0, 0, 0}, {1, 0, 3}, {2, 0, 6}, {3, 0, 9}}},
        {{0, 5, 10, 5, 20, 5}, 0, {{5, 0, 10}}},
        {{20, 5, 10, 5, 0, 5}, 0, {{5, 10, 20}}},
        {{0, 0, 10, 3, 0, 3}, 2, {{2, 0, 6}, {3, 0, 10}}},
    };
    for (const Case& c : cases) {
        clear();
        TWLsetclipbox(0, c.clip_top, 319, 199);
        TWLtri(1, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], 0x105);
        EXPECT_EQ(spans(), c.expect) << "(" << c.v[0] << "," << c.v[1] << ") (" << c.v[2] << "," << c.v[3] << ") ("
                                     << c.v[4] << "," << c.v[5] << ") top " << c.clip_top;
        EXPECT_EQ(at(c.expect[0].from, c.expect[0].y), 5);
    }
}

TEST_F(DrawTest, GouraudRowsDivideByThePixelCount) {
    struct Case {
        int16_t v[9];
        int y, from, to;
        std::vector<int> colours;
    } cases[] = {
        {{0, 0, 0, 9, 0, 90, 0, 1, 0}, 0, 0, 9, {0, 9, 18, 27, 36, 45, 54, 63, 72, 81}},
        {{0, 0, 0, 9, 0, 90, 0, 1, 0}, 1, 0, 1, {0, 0}},
        {{0, 0, 0, 0, 3, 0, 3, 3, 30}, 3, 0, 3, {0, 7, 15, 22}},
        // One row: the left end takes colour 1, the right end colour 2.
        {{0, 5, 0, 10, 5, 100, 20, 5, 200}, 5, 0, 11, {0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 0}},
        // Rows one pixel wide: left and right x are equal, so the row is
        // put in order by exchanging them, and the long edge's colour shows.
        {{0, 0, 10, 0, 2, 200, 0, 4, 10}, 1, 0, 0, {10}},
        {{0, 0, 10, 0, 2, 200, 0, 4, 10}, 2, 0, 0, {10}},
        // Colours outside 0..255 are written as their low 8 bits.
        {{0, 0, 256, 3, 0, 260, 0, 1, 256}, 0, 0, 4, {0, 1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        clear();
        TWLgtri(1, c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5], c.v[6], c.v[7], c.v[8]);
        EXPECT_EQ(row(c.y, c.from, c.to), c.colours) << "row " << c.y;
    }
    // Rows of every length class the fill works in blocks for, whole and with
    // their start clipped: n pixels from colour 0 to n step one colour per
    // pixel, so pixel x holds x mod 256, and the pixel after the row is
    // left alone.
    for (int n : {15, 16, 20, 31, 32, 33, 47, 64, 300}) {
        for (int16_t left : {0, 5}) {
            clear();
            TWLsetclipbox(left, 0, 319, 199);
            TWLgtri(1, 0, 0, 0, int16_t(n - 1), 0, int16_t(n), 0, 1, 0);
            std::vector<int> expect;
            for (int x = left; x < n; ++x) expect.push_back(x & 0xFF);
            expect.push_back(0);
            EXPECT_EQ(row(0, left, n), expect) << n << " pixels, clip left " << left;
        }
    }
}

TEST_F(DrawTest, TrianglesPartlyOutsideTheClipBoxKeepTheirInsidePixels) {
    // Each vertex off the layer at some edge, as the bouncing triangle of a
    // demonstration scene leaves it for a frame.
    const int16_t v[6] = {-2, 40, 321, 5, 150, 201};
    struct Box {
        int16_t l, t, r, b;
    } boxes[] = {{0, 0, 319, 199}, {30, 20, 200, 150}, {0, 100, 319, 100}, {310, 0, 319, 199}};
    for (bool shaded : {false, true}) {
        auto draw = [&] {
            if (shaded)
                TWLgtri(1, v[0], v[1], 1, v[2], v[3], 120, v[4], v[5], 250);
            else
                TWLtri(1, v[0], v[1], v[2], v[3], v[4], v[5], 77);
        };
        // A clip box far wider than the layer is cut to it: the full picture.
        TWLsetclipbox(-1000, -1000, 1000, 1000);
        clear();
        draw();
        const std::vector<uint8_t> full(px(), px() + 64000);
        EXPECT_NE(at(160, 100), 0);
        for (const Box& b : boxes) {
            TWLsetclipbox(b.l, b.t, b.r, b.b);
            clear();
            draw();
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x) {
                    const bool in = x >= b.l && x <= b.r && y >= b.t && y <= b.b;
                    ASSERT_EQ(at(x, y), in ? full[y * 320 + x] : 0)
                        << (shaded ? "gtri" : "tri") << " at " << x << "," << y << " box " << b.l << "," << b.t;
                }
        }
    }
}

TEST_F(DrawTest, TrianglesBeyondSixteenBitsStayExact) {
    // x differences of 60,000 cover the whole layer.
    TWLtri(1, -30000, -30000, 30000, -30000, 0, 30000, 4);
    EXPECT_EQ(std::count(px(), px() + 64000, 4), 64000);
    // A colour difference of 60,000 over 60,001 pixels: just under one colour
    // number per pixel, so neighbours differ by 0 or 1 (mod 256).
    clear();
    TWLgtri(1, -30000, 0, -30000, 30000, 0, 30000, -30000, 1, -30000);
    int ones = 0;
    for (int x = 1; x < 320; ++x) {
        const int step = (at(x, 0) - at(x - 1, 0)) & 0xFF;
        ASSERT_LE(step, 1) << x;
        ones += step;
    }
    EXPECT_GE(ones, 318);
    // An x difference of 64,000 along a 100-row edge: 640 columns a row.
    clear();
    TWLtri(1, -32000, 0, 32000, 100, -32000, 199, 6);
    EXPECT_EQ(lit().count({0, 49}), 0u);
    EXPECT_EQ(spans()[0], (Span{50, 0, 0}));
    EXPECT_EQ(spans()[1], (Span{51, 0, 319}));
    // A full-height edge stepping down 65,535 rows.
    clear();
    TWLtri(1, 100, -32768, 100, 32767, 200, 32767, 8);
    EXPECT_EQ(spans().size(), 200u);
}

// Both triangles as the edge tables and the rows are described, position
// by position in 64-bit arithmetic, onto a picture of 320 x 200.
void reference_triangle(std::vector<uint8_t>& pic, int v[9], bool shaded, int l, int r, int t, int b) {
    struct V {
        int x, y, c;
    } p[3] = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}};
    if (p[0].y > p[1].y) std::swap(p[0], p[1]);
    if (p[0].y > p[2].y) std::swap(p[0], p[2]);
    if (p[1].y > p[2].y) std::swap(p[1], p[2]);
    std::vector<int64_t> lx(200, -32768), rx(200), lc(200), rc(200);
    auto edge = [&](V a, V z, std::vector<int64_t>& xs, std::vector<int64_t>& cs, bool order) {
        auto put = [&](int y, int64_t x, int64_t c) {
            if (y < t || y > b) return;
            xs[y] = int16_t(x), cs[y] = int16_t(c);
            if (order && lx[y] >= rx[y]) std::swap(lx[y], rx[y]), std::swap(lc[y], rc[y]);
        };
        if (a.y == z.y) return put(a.y, a.x, a.c);
        const int64_t xs_step = (int64_t(z.x) - a.x) * 65536 / (z.y - a.y), cs_step = (int64_t(z.c) - a.c) * 65536 / (z.y - a.y);
        int64_t x = int64_t(a.x) * 65536, c = int64_t(a.c) * 65536;
        for (int y = a.y; y <= z.y; ++y, x += xs_step, c += cs_step) put(y, x >> 16, c >> 16);
    };
    edge(p[0], p[1], lx, lc, false);
    edge(p[1], p[2], lx, lc, false);
    edge(p[0], p[2], rx, rc, true);
    for (int y = t; y <= b; ++y) {
        if (lx[y] == -32768) continue;
        const int64_t step = (rc[y] - lc[y]) * 65536 / (rx[y] - lx[y] + 1);
        int64_t c = lc[y] * 65536;
        for (int64_t x = lx[y]; x <= rx[y]; ++x, c += step)
            if (x >= l && x <= r) pic[size_t(y * 320 + x)] = shaded ? uint8_t(c >> 16) : uint8_t(v[2]);
    }
}

TEST_F(DrawTest, TrianglesMatchTheRuleForRandomVerticesColoursAndClipBoxes) {
    // Vertices near and far off the layer, so rows run from one pixel to far
    // wider than the layer; colours near each other, a whole ramp apart or
    // tens of thousands apart; clip boxes cutting every side.
    std::mt19937 rng(21);
    auto pick = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    for (int i = 0; i < 400; ++i) {
        const int reach = i % 4 == 3 ? 30000 : i % 4 == 2 ? 600 : 200;
        int v[9];
        for (int k = 0; k < 3; ++k) {
            v[3 * k] = pick(160 - reach, 160 + reach);
            v[3 * k + 1] = pick(100 - reach, 100 + reach);
            v[3 * k + 2] = i % 3 == 0 ? pick(-32000, 32000) : i % 3 == 1 ? pick(0, 255) : pick(100, 104);
        }
        const int l = pick(0, 40), r = pick(280, 319), t = pick(0, 30), b = pick(170, 199);
        const bool shaded = i & 1;
        TWLsetclipbox(int16_t(l), int16_t(t), int16_t(r), int16_t(b));
        clear();
        std::vector<uint8_t> want(64000, 0);
        reference_triangle(want, v, shaded, l, r, t, b);
        if (shaded)
            TWLgtri(1, int16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3]), int16_t(v[4]), int16_t(v[5]), int16_t(v[6]),
                    int16_t(v[7]), int16_t(v[8]));
        else
            TWLtri(1, int16_t(v[0]), int16_t(v[1]), int16_t(v[3]), int16_t(v[4]), int16_t(v[6]), int16_t(v[7]), int16_t(v[2]));
        ASSERT_TRUE(std::equal(want.begin(), want.end(), px())) << (shaded ? "gtri " : "tri ") << i;
    }
}

TEST_F(DrawTest, ShadedRowsMatchTheRuleAtEveryWidthClipEdgeAndColourRange) {
    // Rows of every width from 1 to 80 pixels, with colour steps of both
    // signs, tens of thousands apart or only a few; one-row, one-column and
    // one-pixel triangles; left ends at the empty-row marker's x; clip boxes
    // cutting rows at either end, inside a block or at its edge.
    struct Case {
        int v[9];
    } cases[] = {
        {{0, 0, 0, 0, 79, 255, 79, 79, 10}},
        {{100, 10, 250, 20, 89, 3, 180, 89, 0}},
        {{5, 0, -32768, 5, 40, 32767, 11, 20, 0}},
        {{5, 0, 32767, 6, 40, -32768, 0, 39, 100}},
        {{0, 0, -32000, 60, 7, 32000, 0, 15, -32000}},
        {{10, 5, 1, 300, 5, 200, 150, 5, 100}},
        {{50, 0, 7, 50, 150, 250, 50, 60, 9}},
        {{70, 70, 42, 70, 70, 43, 70, 70, 44}},
        {{-32768, 0, 10, 100, 0, 20, -32768, 50, 30}},
        {{-200, -5, 60, 500, 40, 90, 160, 199, 61}},
        // One-pixel rows whose ends are 40,000 and 65,535 colours apart, and
        // a two-pixel one 65,535 apart.
        {{0, 0, -20000, 0, 0, 20000, 2, 6, 0}},
        {{0, 0, 32767, 0, 0, -32768, 0, 5, 0}},
        {{0, 0, -32768, 1, 0, 32767, 0, 5, 0}},
        // Rows worked out sixteen at a time: 16 and 17 rows, the middle
        // vertex on the 17th row, a triangle ending on the clip box's last
        // row and column, and degenerate ones (all on one line, a column).
        {{10, 0, 5, 40, 15, 200, 0, 15, 90}},
        {{10, 0, 5, 40, 15, 200, 0, 16, 90}},
        {{5, 3, 10, 45, 19, 99, 25, 35, 200}},
        {{300, 183, 0, 319, 199, 255, 290, 199, 40}},
        {{0, 0, 0, 10, 10, 100, 20, 20, 200}},
        {{7, 2, 1, 7, 40, 2, 7, 21, 3}},
    };
    struct Box {
        int l, t, r, b;
    } boxes[] = {{0, 0, 319, 199}, {3, 2, 64, 199}, {17, 0, 47, 30}, {32, 1, 33, 199}, {1, 0, 318, 198}};
    for (const Case& k : cases)
        for (const Box& b : boxes) {
            int v[9];
            std::copy(k.v, k.v + 9, v);
            TWLsetclipbox(int16_t(b.l), int16_t(b.t), int16_t(b.r), int16_t(b.b));
            clear();
            std::vector<uint8_t> want(64000, 0);
            reference_triangle(want, v, true, b.l, b.r, b.t, b.b);
            TWLgtri(1, int16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3]), int16_t(v[4]), int16_t(v[5]), int16_t(v[6]),
                    int16_t(v[7]), int16_t(v[8]));
            for (int i = 0; i < 64000; ++i)
                ASSERT_EQ(px()[i], want[size_t(i)]) << "(" << v[0] << "," << v[1] << ") at " << i % 320 << "," << i / 320
                                                     << " box " << b.l << "," << b.t << "," << b.r << "," << b.b;
        }
}

// ---- Scrolling ----

TEST_F(DrawTest, ScrollMovesOneLinearRunLeavingTheVacatedPixels) {
    struct Case {
        int16_t dx, dy;
    } cases[] = {{0, -1}, {0, 3}, {1, 0}, {-1, 0}, {-1, 1}, {7, -2}, {0, 0}, {0, 125}, {0, -125}, {0, 199},
                 {0, -199}, {0, 200}, {0, -200}, {-320, 200}, {32767, 32767}, {-32768, -32768}};
    std::vector<uint8_t> before(64000);
    for (int i = 0; i < 64000; ++i) before[i] = uint8_t(i * 7 + i / 320);
    for (const Case& c : cases) {
        std::copy(before.begin(), before.end(), px());
        TWLscroll(1, c.dx, c.dy);
        const long d = 320L * c.dy + c.dx;
        for (long p = 0; p < 64000; ++p) {
            const long from = p - d;
            const uint8_t expect = (d >= 0 ? p >= d : p < 64000 + d) ? before[size_t(from)] : before[size_t(p)];
            ASSERT_EQ(px()[p], expect) << "dx " << c.dx << " dy " << c.dy << " at " << p;
        }
    }
    // Across a row end: (319, 10) goes to (0, 11); (0, 0) stays.
    std::copy(before.begin(), before.end(), px());
    TWLscroll(1, 1, 0);
    EXPECT_EQ(at(0, 11), before[10 * 320 + 319]);
    EXPECT_EQ(at(0, 0), before[0]);
    // dy 125 is a move of 40,000 bytes down, not up.
    std::copy(before.begin(), before.end(), px());
    TWLscroll(1, 0, 125);
    EXPECT_EQ(at(5, 125), before[5]);
}

// ---- Ellipses ----

TEST_F(DrawTest, EllipseSmallCases) {
    auto pts = [](std::initializer_list<Point> l) { return Points(l); };
    struct Case {
        int16_t x, y, a, b;
        Points expect;
    } cases[] = {
        {10, 10, 3, 1, pts({{8, 9}, {9, 9}, {10, 9}, {11, 9}, {12, 9}, {7, 10}, {13, 10},
                            {8, 11}, {9, 11}, {10, 11}, {11, 11}, {12, 11}})},
        // The tall form is the wide one turned.
        {10, 10, 1, 3, pts({{9, 8}, {9, 9}, {9, 10}, {9, 11}, {9, 12}, {10, 7}, {10, 13},
                            {11, 8}, {11, 9}, {11, 10}, {11, 11}, {11, 12}})},
        // Error terms that reach exactly 0 keep stepping along the axis.
        {10, 10, 2, 2, pts({{9, 8}, {10, 8}, {11, 8}, {8, 9}, {12, 9}, {8, 10}, {12, 10}, {8, 11}, {12, 11},
                            {9, 12}, {10, 12}, {11, 12}})},
        {10, 10, 5, 2, pts({{7, 8}, {8, 8}, {9, 8}, {10, 8}, {11, 8}, {12, 8}, {13, 8}, {6, 9}, {14, 9}, {5, 10},
                            {15, 10}, {6, 11}, {14, 11}, {7, 12}, {8, 12}, {9, 12}, {10, 12}, {11, 12}, {12, 12},
                            {13, 12}})},
        {50, 50, 0, 0, pts({{50, 50}})},
        {50, 50, 0, 3, pts({{50, 47}, {50, 48}, {50, 49}, {50, 50}, {50, 51}, {50, 52}, {50, 53}})},
        {50, 50, 2, 0, pts({{48, 50}, {49, 50}, {50, 50}, {51, 50}, {52, 50}})},
        {50, 50, -3, 2, {}},
        {50, 50, 3, -2, {}},
        {50, 50, 0, -2, {}},
    };
    for (const Case& c : cases) {
        clear();
        TWLellipse(1, c.x, c.y, c.a, c.b, 14);
        EXPECT_EQ(lit(), c.expect) << "radii " << c.a << ", " << c.b;
    }
}

TEST_F(DrawTest, EllipseOutlinesFollowTheTrueCurve) {
    struct Case {
        int16_t x, y, a, b;
    } cases[] = {{160, 100, 100, 60}, {160, 100, 60, 99}, {160, 100, 181, 181}, {0, 0, 250, 190}, {10, 5, 300, 20}};
    for (const Case& c : cases) {
        clear();
        TWLellipse(1, c.x, c.y, c.a, c.b, 1);
        const Points p = lit();
        ASSERT_FALSE(p.empty());
        for (auto [x, y] : p) {
            // Distance from the curve, to first order: |F| / |grad F|.
            const double dx = x - c.x, dy = y - c.y, a2 = double(c.a) * c.a, b2 = double(c.b) * c.b;
            const double f = dx * dx / a2 + dy * dy / b2 - 1, g = std::hypot(2 * dx / a2, 2 * dy / b2);
            ASSERT_LE(std::abs(f) / g, 1.0) << x << "," << y << " radii " << c.a << ", " << c.b;
        }
        for (auto [x, y] : std::vector<Point>{{c.x + c.a, c.y}, {c.x - c.a, c.y}, {c.x, c.y + c.b}, {c.x, c.y - c.b}})
            if (x >= 0 && x < 320 && y >= 0 && y < 200) {
                EXPECT_EQ(at(x, y), 1) << "extreme " << x << "," << y;
            }
    }
    // Radii far too large for the layer end promptly and draw nothing.
    clear();
    TWLellipse(1, 160, 100, 32767, 32767, 1);
    TWLellipse(1, 160, 100, 32767, 1000, 1);
    EXPECT_TRUE(lit().empty());
}

TEST_F(DrawTest, EllipsePartlyOutsideTheClipBoxPlotsOnlyItsInsidePoints) {
    TWLellipse(1, 100, 100, 80, 50, 3);
    const Points whole = lit();
    clear();
    TWLsetclipbox(60, 40, 319, 120);
    TWLellipse(1, 100, 100, 80, 50, 3);
    EXPECT_EQ(lit(), inside(whole, 60, 40, 319, 120));
    EXPECT_FALSE(lit().empty());
}

}  // namespace
