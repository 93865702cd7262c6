// The sound example's WAV files: 8-bit unsigned mono at 11,025 Hz, made from
// a few sines, decays and deterministic noise.
#include <cmath>
#include <cstdint>

#include "tools/assets.h"

namespace twl_assets {

namespace {

constexpr double kRate = 11025.0;
constexpr double kTau = 6.283185307179586;

uint8_t sample(double v) { return uint8_t(std::lround(128.0 + 127.0 * std::fmax(-1.0, std::fmin(1.0, v)))); }

}  // namespace

std::vector<uint8_t> bell_sound() {
    std::vector<uint8_t> s(size_t(kRate * 1.2));
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double v = 0.4 * std::sin(kTau * 880 * t) * std::exp(-3.0 * t) + 0.18 * std::sin(kTau * 2428.8 * t) * std::exp(-6.0 * t) +
                   0.09 * std::sin(kTau * 4752 * t) * std::exp(-10.0 * t);
        s[i] = sample(v * std::fmin(1.0, t * 400));  // 2.5 ms attack: no click
    }
    return s;
}

std::vector<uint8_t> drum_sound() {
    std::vector<uint8_t> s(size_t(kRate * 0.3));
    uint32_t noise = 12345;
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        noise = noise * 1664525u + 1013904223u;
        double n = double(noise >> 8) / double(1 << 24) * 2 - 1;
        phase += kTau * (150 * std::exp(-12 * t) + 45) / kRate;  // the pitch falls as in a struck skin
        s[i] = sample(0.6 * std::sin(phase) * std::exp(-9 * t) + 0.18 * n * std::exp(-40 * t));
    }
    return s;
}

std::vector<uint8_t> tick_sound() {
    std::vector<uint8_t> s(21 * 256, 0x80);  // a loop of 22 blocks with the one silent block the mixer adds
    for (size_t i = 0; i < 500; ++i) {
        double t = double(i) / kRate;
        s[i] = sample(0.7 * std::sin(kTau * 1900 * t) * std::exp(-120 * t));
    }
    return s;
}

std::vector<uint8_t> tone_sound() {
    std::vector<uint8_t> s(size_t(kRate * 1.5));
    for (size_t i = 0; i < s.size(); ++i) {
        double t = double(i) / kRate;
        double edge = std::fmin(1.0, std::fmin(t, 1.5 - t) * 50);  // 20 ms fades
        s[i] = sample(0.6 * edge * std::sin(kTau * 440 * t));
    }
    return s;
}

}  // namespace twl_assets
