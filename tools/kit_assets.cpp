// The toolkit example's data files: "ships.png", a sheet of eight 16 x 16
// frames drawn with the library and saved with the toolkit, and "chime.wav",
// 16-bit stereo at 44,100 Hz as a sound editor would write it.
#include <tarnwell/kit/pictures.hpp>
#include <tarnwell/tarnwell.hpp>

#include <cmath>
#include <fstream>

#include "tools/assets.h"

namespace twl_assets {

namespace {

// Frame k of the sheet at (16 k mod 64, 16 (k div 4)) of `layer`.
void draw_frames(int16_t layer) {
    // 0: the ship, a cyan arrow head with a red exhaust.
    TWLtri(layer, 1, 14, 8, 1, 14, 14, 11);
    TWLboxf(layer, 6, 12, 9, 15, 4);
    // 1-7: a star turning and shining, yellow to white.
    for (int k = 1; k < 8; ++k) {
        const int16_t cx = int16_t(16 * (k % 4) + 8), cy = int16_t(16 * (k / 4) + 8), arm = int16_t(3 + k % 4);
        const double a = k * 0.45;
        for (int i = 0; i < 4; ++i) {
            const double t = a + i * 1.5707963;
            TWLline(layer, cx, cy, int16_t(cx + std::lround(arm * std::cos(t))), int16_t(cy + std::lround(arm * std::sin(t))), 14);
        }
        TWLellipse(layer, cx, cy, 1, 1, int16_t(k < 4 ? 14 : 15));
    }
}

}  // namespace

bool write_sheet() {
    TWLclearlayer(1);
    draw_frames(1);
    std::vector<uint8_t> sheet(TWLsize(0, 0, 63, 31));
    TWLget(1, 0, 0, 63, 31, sheet.data());
    twl::Palette palette;
    TWLgetpal(palette.data());
    return twl::save_picture("SHIPS.PNG", sheet, palette, twl::PictureFormat::png) == twl::Status::ok;
}

std::vector<uint8_t> chime_wav() {
    constexpr int kRate = 44100;
    constexpr double kTau = 6.283185307179586;
    const size_t frames = kRate * 6 / 10;  // 0.6 s
    std::vector<uint8_t> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                              1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0};
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate, env = std::exp(-6.0 * t) * std::fmin(1.0, t * 300);
        // Two bells a fifth apart, one a little to each side.
        const double left = std::sin(kTau * 1318.5 * t), right = std::sin(kTau * 1975.5 * t);
        for (double v : {0.7 * left + 0.3 * right, 0.3 * left + 0.7 * right}) {
            const int16_t s = int16_t(std::lround(12000 * env * v));
            f.push_back(uint8_t(s)), f.push_back(uint8_t(uint16_t(s) >> 8));
        }
    }
    auto put32 = [&f](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) f[at + size_t(k)] = uint8_t(v >> (8 * k));
    };
    put32(4, uint32_t(f.size() - 8));
    put32(40, uint32_t(frames * 4));
    return f;
}

}  // namespace twl_assets
