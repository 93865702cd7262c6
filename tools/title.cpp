// The title picture: a mountain tarn at dusk under the name Tarnwell.
// The menus draw over it in colours 150 (shadow), 180 and 220, so the
// middle of the picture, where their texts go, is kept dark and calm.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/resolver.h"
#include "tools/assets.h"

namespace twl_assets {

namespace {

// Colour ranges of the title palette.
constexpr int kSky = 1, kSkyLen = 63;         // deep navy at the top to the glow at the horizon
constexpr int kFar = 64, kFarLen = 32;        // the far range, hazy
constexpr int kNear = 96, kNearLen = 24;      // the near massif, nearly black
constexpr int kRim = 120, kRimLen = 8;        // its ridge caught by the glow
constexpr int kGold = 128, kGoldLen = 22;     // the name's metal
constexpr int kShadow = 150;                  // menu shadows, outlines
constexpr int kLake = 151, kLakeLen = 25;     // the water
constexpr int kStar = 176, kStarLen = 4;
constexpr int kEntry = 180;                   // menu entries
constexpr int kMoon = 181, kMoonLen = 19;
constexpr int kCyan = 200, kHighlight = 220, kOrange = 223, kWhite = 230;
constexpr int kHorizon = 132;                 // the water line

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Fills `len` colours from `first` along the stops, evenly spaced.
void ramp(std::array<uint8_t, 768>& pal, int first, int len, std::initializer_list<Rgb> stops) {
    const Rgb* s = stops.begin();
    int segments = int(stops.size()) - 1;
    for (int i = 0; i < len; ++i) {
        double t = len == 1 ? 0 : double(i) / (len - 1) * segments;
        int k = std::min(int(t), segments - 1);
        Rgb c = mix(s[k], s[k + 1], t - k);
        pal[3 * (first + i)] = uint8_t(std::lround(c.r));
        pal[3 * (first + i) + 1] = uint8_t(std::lround(c.g));
        pal[3 * (first + i) + 2] = uint8_t(std::lround(c.b));
    }
}

void set(std::array<uint8_t, 768>& pal, int c, Rgb v) { ramp(pal, c, 1, {v, v}); }

// Deterministic noise, so the picture is the same on every build.
struct Lcg {
    uint32_t s;
    double next() {
        s = s * 1664525u + 1013904223u;
        return (s >> 8) / double(1 << 24);
    }
};

// 4x4 ordered dither threshold in [0, 1).
double bayer(int x, int y) {
    static constexpr int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (m[y & 3][x & 3] + 0.5) / 16.0;
}

// Index `first + v * (len - 1)`, dithered between neighbours.
uint8_t shade(int first, int len, double v, int x, int y) {
    double f = std::clamp(v, 0.0, 1.0) * (len - 1);
    int i = int(f);
    if (f - i > bayer(x, y)) ++i;
    return uint8_t(first + std::min(i, len - 1));
}

// A ridge line by midpoint displacement over 512 steps, sampled for the
// columns 0..320: h[x] is the offset of the ridge at column x.
void ridge(double* h, double amplitude, uint32_t seed) {
    double line[513] = {};
    Lcg rng{seed};
    for (int step = 512; step > 1; step /= 2) {
        for (int i = step / 2; i < 512; i += step) line[i] = (line[i - step / 2] + line[i + step / 2]) / 2 + (rng.next() - 0.5) * amplitude;
        amplitude *= 0.58;
    }
    for (int x = 0; x <= 320; ++x) {
        double f = x * 512.0 / 320.0;
        int i = std::min(int(f), 511);
        h[x] = line[i] + (line[i + 1] - line[i]) * (f - i);
    }
}

double glow_at(int x) { return std::exp(-std::pow((x - 160) / 90.0, 2)); }

void draw_sky(uint8_t* px, Lcg& rng) {
    for (int y = 0; y < kHorizon; ++y)
        for (int x = 0; x < 320; ++x) {
            double t = double(y) / (kHorizon - 1);
            double v = std::pow(t, 1.6) * (0.78 + 0.22 * glow_at(x));
            px[320 * y + x] = shade(kSky, kSkyLen, v, x, y);
        }
    for (int i = 0; i < 140; ++i) {
        int x = int(rng.next() * 320), y = int(std::pow(rng.next(), 1.8) * 70);
        double bright = rng.next();
        px[320 * y + x] = uint8_t(kStar + int(bright * bright * kStarLen));
    }
}

void draw_moon(uint8_t* px) {
    const double cx = 284, cy = 22, r = 10;
    for (int y = 8; y < 38; ++y)
        for (int x = 270; x < 300; ++x) {
            double d = std::hypot(x - cx, y - cy), d2 = std::hypot(x - cx - 5, y - cy + 3);
            if (d <= r && d2 > r * 0.92) {
                double lit = 1.0 - d / r * 0.55;
                px[320 * y + x] = shade(kMoon, kMoonLen, lit, x, y);
            } else if (d <= r + 3 && d2 > r) {
                // A faint halo where the crescent's light spills.
                uint8_t& p = px[320 * y + x];
                if (p >= kSky && p < kSky + kSkyLen) p = uint8_t(std::min(p + 3, kSky + kSkyLen - 1));
            }
        }
}

void draw_far_range(uint8_t* px) {
    double h[321] = {};
    ridge(h, 46, 7);
    for (int x = 0; x <= 320; ++x) h[x] += 96 - 10 * glow_at(x);
    for (int x = 0; x < 320; ++x) {
        int top = int(h[x]);
        for (int y = std::max(top, 0); y < kHorizon; ++y) {
            double depth = (y - top) / 40.0;
            double lit = 0.7 - 0.5 * depth + 0.3 * glow_at(x) * (1 - depth);
            px[320 * y + x] = shade(kFar, kFarLen, lit, x, y);
        }
    }
}

// The near mountains: a few peaks with rough flanks, each lit on the side
// toward the moon (right of its spine) and shaded on the other.
void draw_massif(uint8_t* px) {
    struct Peak {
        double x, y;
    };
    constexpr Peak kPeaks[] = {{160, 58}, {98, 76}, {228, 70}, {34, 100}, {292, 97}};
    double rough[321] = {};
    ridge(rough, 16, 23);
    for (int x = 0; x < 320; ++x) {
        double top = 1e9;
        int owner = 0;
        for (int k = 0; k < int(std::size(kPeaks)); ++k) {
            double t = kPeaks[k].y + 0.58 * std::fabs(x - kPeaks[k].x);
            if (t < top) top = t, owner = k;
        }
        top += rough[x] * std::min(1.0, std::fabs(x - kPeaks[owner].x) / 12.0);
        for (int y = std::max(int(top), 0); y < kHorizon; ++y) {
            double below = y - top;
            // Lower summits stand in front: the front-most flank covering
            // this pixel decides its face.
            int front = owner;
            double edge = 1e9;
            for (int k = 0; k < int(std::size(kPeaks)); ++k) {
                double t = kPeaks[k].y + 0.58 * std::fabs(x - kPeaks[k].x);
                if (t <= y && kPeaks[k].y > kPeaks[front].y) front = k, edge = y - t;
            }
            const Peak& pk = kPeaks[front];
            double spine = pk.x + 5 * std::sin((y - pk.y) * 0.13 + front) + (y - pk.y) * 0.12;
            bool lit = x > spine;
            uint8_t c;
            if (below < 1.5)
                c = shade(kRim, kRimLen, 0.35 + 0.65 * glow_at(x) - below * 0.3, x, y);
            else if (edge < 1.0)
                c = shade(kNear, kNearLen, 0.85 - below / 90.0, x, y);  // a flank against the one behind
            else
                c = shade(kNear, kNearLen, (lit ? 0.62 : 0.30) - below / 90.0, x, y);
            px[320 * y + x] = c;
        }
    }
}

// Brightness 0..1 of a colour of the title palette.
double brightness(const std::array<uint8_t, 768>& pal, uint8_t c) {
    return (0.30 * pal[3 * c] + 0.55 * pal[3 * c + 1] + 0.15 * pal[3 * c + 2]) / 63.0;
}

void draw_lake(uint8_t* px, const std::array<uint8_t, 768>& pal) {
    for (int y = kHorizon; y < 200; ++y) {
        int d = y - kHorizon;
        for (int x = 0; x < 320; ++x) {
            int sx = std::clamp(x + int(std::lround(1.6 * std::sin(d * 0.9 + x * 0.045))), 0, 319);
            int sy = std::max(kHorizon - 1 - int(d * 1.5), 0);
            double v = brightness(pal, px[320 * sy + sx]) * (0.85 - d / 120.0);
            // Glints of the glow on the water.
            if ((d % 5 == 1) && std::sin(x * 0.37 + d) > 0.7) v += 0.18 * glow_at(x) * (1 - d / 68.0);
            // The moon's path on the water, below it.
            if (d % 3 == 0 && std::fabs(x - 284 + 2 * std::sin(d * 0.7)) < 7 - d / 14.0 && std::sin(x * 1.3 + d * 2.1) > -0.2)
                v += 0.3 * (1 - d / 70.0);
            px[320 * y + x] = shade(kLake, kLakeLen, v * 1.6, x, y);
        }
    }
}

using Mask = std::vector<std::vector<uint8_t>>;

// Doubles a mask, rounding off stair steps (EPX): each pixel becomes four,
// and a quarter takes its two agreeing neighbours' value.
Mask scale2x(const Mask& m) {
    const int h = int(m.size()), w = int(m[0].size());
    auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? uint8_t(0) : m[y][x]; };
    Mask out(2 * h, std::vector<uint8_t>(2 * w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t p = m[y][x], a = at(x, y - 1), b = at(x + 1, y), c = at(x - 1, y), d = at(x, y + 1);
            out[2 * y][2 * x] = c == a && c != d && a != b ? a : p;
            out[2 * y][2 * x + 1] = a == b && a != c && b != d ? b : p;
            out[2 * y + 1][2 * x] = d == c && d != b && c != a ? c : p;
            out[2 * y + 1][2 * x + 1] = b == d && b != a && d != c ? d : p;
        }
    return out;
}

// The name, from the technical font's capitals at four times their size with
// the stair steps rounded, in banded metal with an outline and a drop shadow.
void draw_name(uint8_t* px, const char* name, int y0) {
    const std::array<uint8_t, 2305> font = hitech_font();
    constexpr int kRows = 7, kPad = 1;
    int width = 0;
    for (const char* c = name; *c; ++c) width += font[2048 + uint8_t(*c)];
    Mask mask(kRows + 2 * kPad, std::vector<uint8_t>(width + 2 * kPad));
    int pen = kPad;
    for (const char* c = name; *c; ++c) {
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < 8; ++col)
                if (font[8 * uint8_t(*c) + row] & (0x80 >> col)) mask[kPad + row][pen + col] = 1;
        pen += font[2048 + uint8_t(*c)];
    }
    mask = scale2x(scale2x(mask));
    const int mh = int(mask.size()), mw = int(mask[0].size());
    const int x0 = (320 - (mw - 4 * kPad * 2 - 4)) / 2 - 4 * kPad, top = y0 - 4 * kPad;
    auto lit = [&](int x, int y) {
        x -= x0, y -= top;
        return x >= 0 && y >= 0 && x < mw && y < mh && mask[y][x] != 0;
    };
    for (int y = top; y < top + mh + 3; ++y)
        for (int x = x0; x < x0 + mw + 3; ++x) {
            uint8_t& p = px[320 * y + x];
            if (lit(x, y)) {
                double t = double(y - y0) / (4 * kRows - 1);
                // Bright top, a dark band below the middle, warm again at the foot.
                double v = t < 0.5 ? 1.0 - t * 1.3 : 0.2 + (t - 0.5) * 1.1;
                bool edge = !lit(x - 1, y) || !lit(x, y - 1);
                p = edge ? uint8_t(kGold + kGoldLen - 1) : shade(kGold, kGoldLen - 1, v, x, y);
            } else if (lit(x - 1, y) || lit(x + 1, y) || lit(x, y - 1) || lit(x, y + 1) ||
                       lit(x - 3, y - 3) || lit(x - 2, y - 3) || lit(x - 3, y - 2)) {
                p = kShadow;  // outline and drop shadow
            }
        }
}

}  // namespace

std::array<uint8_t, 768> title_palette() {
    std::array<uint8_t, 768> pal{};
    ramp(pal, kSky, kSkyLen, {{1, 1, 8}, {5, 4, 19}, {14, 7, 27}, {32, 11, 30}, {52, 24, 22}, {62, 44, 20}});
    ramp(pal, kFar, kFarLen, {{4, 3, 11}, {11, 8, 21}, {24, 14, 30}, {40, 22, 32}});
    ramp(pal, kNear, kNearLen, {{1, 1, 3}, {4, 3, 9}, {9, 7, 15}});
    ramp(pal, kRim, kRimLen, {{14, 8, 18}, {34, 16, 22}, {56, 32, 22}});
    ramp(pal, kGold, kGoldLen, {{12, 6, 1}, {34, 20, 3}, {54, 40, 10}, {63, 56, 26}, {63, 63, 50}});
    set(pal, kShadow, {2, 2, 6});
    ramp(pal, kLake, kLakeLen, {{0, 1, 4}, {4, 6, 14}, {14, 12, 24}, {36, 24, 26}, {54, 38, 26}});
    ramp(pal, kStar, kStarLen, {{26, 28, 40}, {63, 63, 63}});
    set(pal, kEntry, {46, 52, 60});
    ramp(pal, kMoon, kMoonLen, {{36, 36, 42}, {63, 62, 54}});
    set(pal, kCyan, {16, 52, 63});
    ramp(pal, 201, 19, {{8, 8, 10}, {40, 40, 44}});
    set(pal, kHighlight, {63, 52, 14});
    set(pal, 221, {63, 58, 30});
    set(pal, 222, {58, 44, 10});
    set(pal, kOrange, {63, 36, 12});
    ramp(pal, 224, 6, {{20, 40, 20}, {40, 63, 40}});
    set(pal, kWhite, {60, 62, 63});
    ramp(pal, 231, 25, {{8, 8, 8}, {63, 63, 63}});
    return pal;
}

void draw_title(int16_t layer) {
    uint8_t* px = twl::resolve_layer(layer);
    const std::array<uint8_t, 768> pal = title_palette();
    Lcg rng{2024};
    draw_sky(px, rng);
    draw_moon(px);
    draw_far_range(px);
    draw_massif(px);
    draw_lake(px, pal);
    draw_name(px, "TARNWELL", 9);
}

}  // namespace twl_assets
