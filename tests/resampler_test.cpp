// The resampler against an independent reference: a steady tone at the
// card's rate comes out at the device's rate at exactly its pitch and level,
// with the images of the source far below it.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "host/resampler.h"

namespace {

using Complex = std::complex<double>;

// In-place radix-2 FFT; `a.size()` a power of two.
void fft(std::vector<Complex>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const Complex w = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            Complex wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                Complex u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v, a[i + k + len / 2] = u - v;
            }
        }
    }
}

// The tone's complex amplitude at `hz` over `n` samples from `from`, Hann windowed.
Complex amplitude(const std::vector<float>& x, size_t from, size_t n, double hz, double rate) {
    Complex sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n));
        sum += w * double(x[from + i]) * std::polar(1.0, -2 * M_PI * hz * double(from + i) / rate);
    }
    return sum * 4.0 / double(n);
}

struct Case {
    double card_hz, device_hz;
};

TEST(Resampler, ToneKeepsItsPitchAndLevelWithImagesFarBelow) {
    constexpr double kTone = 440, kLevel = 0.5;
    constexpr size_t kN = 32768;
    for (Case c : {Case{1e6 / 91, 48000}, Case{1e6 / 44, 48000}, Case{1e6 / 91, 44100}, Case{8000, 48000}}) {
        SCOPED_TRACE(testing::Message() << c.card_hz << " Hz to " << c.device_hz << " Hz");
        // The card's bytes, handed over 32 at a time as the card does.
        const size_t in_count = size_t(double(kN + 4096) * c.card_hz / c.device_hz);
        std::vector<uint8_t> in(in_count);
        for (size_t i = 0; i < in_count; ++i)
            in[i] = uint8_t(std::lround(128 + 128 * kLevel * std::sin(2 * M_PI * kTone * double(i) / c.card_hz)));
        host::Resampler resampler;
        std::vector<float> out;
        for (size_t i = 0; i < in_count; i += 32)
            resampler.push(in.data() + i, std::min<size_t>(32, in_count - i), c.card_hz / c.device_hz, out);
        ASSERT_GT(out.size(), kN + 2048);
        const size_t from = 2048;

        // Images: nothing above the card's band within 70 dB of the tone.
        std::vector<Complex> spectrum(kN);
        for (size_t i = 0; i < kN; ++i) {
            const double t = 2 * M_PI * double(i) / double(kN);
            const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
            spectrum[i] = w * double(out[from + i]);
        }
        fft(spectrum);
        double peak = 0, image = 0, image_hz = 0;
        for (size_t k = 1; k < kN / 2; ++k) {
            const double hz = double(k) * c.device_hz / double(kN), power = std::norm(spectrum[k]);
            if (std::fabs(hz - kTone) < 20) peak = std::max(peak, power);
            else if (hz > c.card_hz / 2 && power > image) image = power, image_hz = hz;
        }
        const double image_db = 10 * std::log10(image / peak);
        EXPECT_LT(image_db, -70) << "the strongest image, at " << image_hz << " Hz";

        // Pitch: the tone's phase moves on between two halves exactly as a
        // 440 Hz tone's does; level: as the card played it.
        const Complex a = amplitude(out, from, kN / 2, kTone, c.device_hz);
        const Complex b = amplitude(out, from + kN / 2, kN / 2, kTone, c.device_hz);
        EXPECT_NEAR(std::arg(b / a), 0.0, 0.005) << "pitch off by " << std::arg(b / a) / (2 * M_PI * (kN / 2) / c.device_hz) << " Hz";
        EXPECT_NEAR(std::abs(a), kLevel, 0.005);
    }
}

}  // namespace
