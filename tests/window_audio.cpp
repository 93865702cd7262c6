// The window front end's sound, through SDL's disk audio driver: what SDL
// played is the card's output resampled to the device's rate, and a pause of
// the card is heard as silence. Run on an X display (see under_xvfb.sh), on
// the host's clock. A busy host may starve the queue, so the test in CI
// checks only what that cannot change (pitch, level, the pause); the probe
// (DISABLED_, run with --gtest_also_run_disabled_tests on an idle host)
// checks for gaps and the length heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "host/resampler.h"
#include "host/sdl/window.h"
#include "pc/machine.h"
#include "session.h"

namespace {

// Shows the frames and plays the sound in the window, and keeps a copy of
// every byte the card played.
struct Tee : pc::FrontEnd {
    host::SdlFrontEnd& window;
    std::vector<uint8_t> played;
    explicit Tee(host::SdlFrontEnd& w) : window(w) {}
    void present(const pc::Frame& f) override { window.present(f); }
    void pump(pc::Machine& m) override { window.pump(m); }
    void audio(const pc::AudioBlock& b) override {
        played.insert(played.end(), b.samples, b.samples + b.count);
        window.audio(b);
    }
};

// What the card played and what SDL played of it (left channel), for a
// 440 Hz tone with a pause in it.
struct Heard {
    std::vector<uint8_t> played;
    std::vector<float> left;
    int rate = 0;
    size_t first = 0, last = 0;  // SDL's first and last sound
};

constexpr double kCardRate = 1e6 / 91;
bool loud(float v) { return std::fabs(v) > 1e-3f; }

Heard play_tone_with_a_pause() {
    Heard h;
    twl_testing::TempDir dir;
    const std::string raw = (dir.path / "sdl.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    // A 440 Hz tone of 2 s at the card's 10,989 Hz.
    std::string tone;
    for (int i = 0; i < 22000; ++i) tone += char(std::lround(128 + 64 * std::sin(2 * M_PI * 440 * i / kCardRate)));
    dir.write("TONE.RAW", tone);
    {
        host::SdlFrontEnd window({.title = "window audio"});
        Tee tee(window);
        twl_testing::Session session(twl_testing::on_drives(dir.path, {}, twl_testing::real_time()));
        session.machine.set_front_end(&tee);
        EXPECT_EQ(TWLinit(0, 1), 0);
        TWLwait(14);  // the window's first frames are drawn and shown: from here on it keeps its rate
        EXPECT_EQ(TWLinstallsound(4, 0x220, 7, 1), 0);
        EXPECT_EQ(TWLloadrawsound(1, "TONE.RAW", 0, 22000), 0);
        TWLplaysound(1, 1, 0);
        TWLwait(42);  // 0.6 s
        TWLpausesound();
        TWLwait(21);  // 0.3 s of silence
        TWLresumesound();
        TWLwait(28);
        TWLclose();
        TWLwait(14);  // the queue plays out
        h.played = tee.played;
        h.rate = window.sound().rate();
    }
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) h.left.push_back(*reinterpret_cast<const float*>(&bytes[i]));
    h.first = size_t(std::find_if(h.left.begin(), h.left.end(), loud) - h.left.begin());
    h.last = h.left.size() - size_t(std::find_if(h.left.rbegin(), h.left.rend(), loud) - h.left.rbegin());
    return h;
}

// Stretches of silence of at least `min_run` samples inside the tone: where
// each begins and how long it is.
std::vector<std::pair<size_t, size_t>> silences(const Heard& h, size_t min_run) {
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = h.first; i < h.last;) {
        size_t j = i;
        while (j < h.last && !loud(h.left[j])) ++j;
        if (j - i >= min_run) out.emplace_back(i, j - i);
        i = j + 1;
    }
    return out;
}

TEST(WindowAudio, SdlPlaysTheCardsToneAtItsPitchAndLevelWithThePauseSilent) {
    Heard h = play_tone_with_a_pause();
    ASSERT_GT(h.rate, 0);
    ASSERT_LT(h.first + size_t(h.rate) / 2, h.last) << "SDL played less than half a second of the tone";
    // Pitch: the sign changes of the tone, a 440 Hz tone's 880 a second, in
    // the time it sounded; stretches of 1 ms and more of silence (where a
    // starved queue ran dry) are left out, so load changes nothing here (the
    // drift correction is at most 0.5 %).
    const size_t ms = size_t(h.rate) / 1000;
    size_t crossings = 0, loud_samples = 0, sounding = h.last - h.first, prev = h.first;
    double power = 0;
    for (auto [at, n] : silences(h, ms)) sounding -= n;
    for (size_t i = h.first + 1; i < h.last; ++i) {
        if (!loud(h.left[i])) continue;
        ++loud_samples;
        power += double(h.left[i]) * h.left[i];
        if (i - prev < ms && (h.left[i] > 0) != (h.left[prev] > 0)) ++crossings;
        prev = i;
    }
    ASSERT_GT(sounding, size_t(h.rate) / 2);
    EXPECT_NEAR(double(crossings) / 2 * h.rate / double(sounding), 440.0, 440.0 * 0.02) << "not the tone's pitch";
    // Level: 64 of 128 at master volume 0xFF is a sine of amplitude 0.5.
    EXPECT_NEAR(std::sqrt(power / double(loud_samples)), 0.5 / std::sqrt(2.0), 0.04) << "not the card's level";
    // The pause of 0.3 s is heard as silence; a late host can only make it longer.
    std::vector<std::pair<size_t, size_t>> quiet = silences(h, size_t(h.rate) / 5);
    ASSERT_FALSE(quiet.empty()) << "no pause heard";
}

// On an idle host: the card's samples resampled, no gap of even 1 ms but the
// pause, and as long as the card played, give or take the queue.
TEST(WindowAudioProbe, DISABLED_NoGapsOnAnIdleHost) {
    Heard h = play_tone_with_a_pause();
    ASSERT_GT(h.rate, 0);
    std::vector<std::pair<size_t, size_t>> gaps = silences(h, size_t(h.rate) / 1000);
    std::string where;
    for (auto [at, n] : gaps) where += " " + std::to_string(double(at - h.first) / h.rate) + " s";
    ASSERT_EQ(gaps.size(), 1u) << "gaps in the sound at" << where;
    // The card's bytes resampled: SDL's first 1,024 samples after its first
    // sound, the queue's lead being silence in front of them.
    std::vector<float> want;
    host::Resampler().push(h.played.data(), h.played.size(), kCardRate / h.rate, want);
    size_t want_first = size_t(std::find_if(want.begin(), want.end(), loud) - want.begin());
    ASSERT_GE(want.size(), want_first + 1024);
    ASSERT_GE(h.left.size(), h.first + 1024);
    double dot = 0, a2 = 0, b2 = 0;
    for (size_t i = 0; i < 1024; ++i) {
        double a = h.left[h.first + i], b = want[want_first + i];
        dot += a * b, a2 += a * a, b2 += b * b;
    }
    EXPECT_GT(dot / std::sqrt(a2 * b2), 0.97) << "not the card's output";
    double pause = double(gaps[0].second) / h.rate;
    EXPECT_GT(pause, 0.2);
    EXPECT_LT(pause, 0.45);
    double heard = double(h.last - h.first - gaps[0].second) / h.rate;
    auto not_rest = [](uint8_t b) { return b != 0x80; };
    size_t card_first = size_t(std::find_if(h.played.begin(), h.played.end(), not_rest) - h.played.begin());
    size_t card_last = h.played.size() - size_t(std::find_if(h.played.rbegin(), h.played.rend(), not_rest) - h.played.rbegin());
    EXPECT_NEAR(heard, double(card_last - card_first) / kCardRate, 0.03);
}

}  // namespace
