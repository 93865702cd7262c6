#include "demo/scene_blend.h"

#include <array>
#include <vector>

#include <tarnwell/tarnwell.hpp>

#include "demo/caption.h"
#include "demo/facilities.h"
#include "demo/title.h"

namespace twl_demo {

namespace {

constexpr uint16_t kDacWriteIndex = 0x3C8, kDacData = 0x3C9;
constexpr int16_t kTint = 1, kWhite = 15;

// Sends the colours of the palette file straight to the DAC. Only the
// colours the file holds whole are set; a short or missing file leaves the
// rest as they are.
void load_dac(const char* name) {
    std::array<uint8_t, 768> pal{};
    const int32_t n = read_file(name, pal.data(), uint16_t(pal.size()));
    for (int c = 0; 3 * c + 2 < n; ++c) {
        port_out(kDacWriteIndex, uint8_t(c));
        for (int k = 0; k < 3; ++k) port_out(kDacData, pal[3 * c + k]);
    }
}

// Row 1 of the blender map: every colour but 0 over which colour 1 is drawn
// becomes the pure blue nearest to its brightness.
void build_tint() {
    for (int16_t i = 1; i <= 255; ++i) {
        int16_t r, g, b;
        TWLgetcol(i, &r, &g, &b);
        const int16_t v = int16_t((r + g + b + 1) / 3);  // a third is never a half
        TWLsetbmap(kTint, i, TWLfindcol(0, 0, v));
    }
}

// A label: "TWL BLEND" in white on a plate of `plate`, 73 x 9 pixels.
void make_label(std::vector<int16_t>& buffer, int16_t plate) {
    TWLboxf(2, 0, 0, 100, 100, plate);
    TWLprint(2, "TWL BLEND", 1, 1, kWhite);
    TWLget(2, 0, 0, 72, 8, reinterpret_cast<uint8_t*>(buffer.data()));
}

}  // namespace

void scene_blend() {
    TWLclearlayer(0);
    TWLclearlayer(2);
    load_dac("demo2.pal");
    build_tint();

    std::vector<int16_t> a(TWLsize(0, 0, 72, 15) + 1), b(a.size());
    make_label(a, kTint);
    make_label(b, 163);
    TWLclearlayer(2);
    for (int16_t i = -72; i <= 320; ++i) {
        TWLclearlayer(2);
        TWLput(2, int16_t(260 - i), 100, reinterpret_cast<uint8_t*>(b.data()));
        TWLbput(2, i, 100, reinterpret_cast<uint8_t*>(a.data()));
        TWLwait(1);
        TWLcopylayer(2, 0);
    }

    TWLclearlayer(0);
    TWLclearlayer(2);
    caption(2, "Transparencey can be achived", 10, 0, kWhite);
    for (int n = 0; n < 1000; ++n) {
        randomize();
        const int16_t x1 = random_below(319), y1 = int16_t(random_below(170) + 29);
        const int16_t x2 = random_below(319), y2 = int16_t(random_below(170) + 29);
        TWLline(2, x1, y1, x2, y2, random_below(255));
    }
    TWLcopylayer(2, 0);
    TWLcopylayer(2, 3);
    TWLwait(50);
    TWLbboxf(0, 50, 50, 269, 149, kTint);
    TWLbox(0, 50, 50, 269, 149, kWhite);
    wait_key();

    TWLclearpal();
    TWLcopylayer(1, 0);
    TWLfadein(title_palette());
}

}  // namespace twl_demo
