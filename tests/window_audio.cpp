// The window front end's sound, through SDL's disk audio driver: what SDL
// played is the card's output resampled to the device's rate, without gaps,
// and a pause of the card is heard as silence. Run on an X display (see
// under_xvfb.sh), on the host's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "host/resampler.h"
#include "host/sdl/window.h"
#include "pc/machine.h"
#include "temp_dir.h"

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

TEST(WindowAudio, SdlPlaysTheCardsOutputResampledWithoutGaps) {
    TempDir dir;
    const std::string raw = (dir.path / "sdl.raw").string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    // A 440 Hz tone of 2 s at the card's 10,989 Hz.
    constexpr double kCardRate = 1e6 / 91;
    std::string tone;
    for (int i = 0; i < 22000; ++i) tone += char(std::lround(128 + 64 * std::sin(2 * M_PI * 440 * i / kCardRate)));
    dir.write("TONE.RAW", tone);

    std::vector<uint8_t> played;
    int rate = 0;
    {
        host::SdlFrontEnd window({.title = "window audio"});
        Tee tee(window);
        pc::MachineConfig cfg;
        cfg.virtual_time = false;
        cfg.disk.drives = {pc::DriveConfig{'C', dir.path.string()}};
        pc::Machine machine(cfg);
        machine.set_front_end(&tee);
        twl::Program program(machine);
        ASSERT_EQ(TWLinit(0, 1), 0);
        TWLwait(14);  // the window's first frames are drawn and shown: from here on it keeps its rate
        ASSERT_EQ(TWLinstallsound(4, 0x220, 7, 1), 0);
        ASSERT_EQ(TWLloadrawsound(1, "TONE.RAW", 0, 22000), 0);
        TWLplaysound(1, 1, 0);
        TWLwait(42);  // 0.6 s
        TWLpausesound();
        TWLwait(21);  // 0.3 s of silence
        TWLresumesound();
        TWLwait(28);
        TWLclose();
        TWLwait(14);  // the queue plays out
        played = tee.played;
        rate = window.sound().rate();
    }
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(rate, 0);
    std::vector<float> left;
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) left.push_back(*reinterpret_cast<const float*>(&bytes[i]));
    ASSERT_GT(left.size(), size_t(rate)) << "SDL played less than a second";

    // The tone as SDL played it: from its first sound to its last.
    auto loud = [](float v) { return std::fabs(v) > 1e-3f; };
    size_t first = size_t(std::find_if(left.begin(), left.end(), loud) - left.begin());
    size_t last = left.size() - size_t(std::find_if(left.rbegin(), left.rend(), loud) - left.rbegin());
    ASSERT_LT(first + size_t(rate), last);
    // Inside it, one stretch of silence only: the pause, about 0.3 s; nowhere
    // else a gap of even 1 ms.
    std::vector<size_t> gaps;
    for (size_t i = first, run = 0; i < last; ++i) {
        run = loud(left[i]) ? 0 : run + 1;
        if (run == size_t(rate) / 1000) gaps.push_back(i);
    }
    std::string where;
    for (size_t g : gaps) where += " " + std::to_string(double(g - first) / rate) + " s";
    ASSERT_EQ(gaps.size(), 1u) << "gaps in the sound at" << where;
    size_t pause_end = size_t(std::find_if(left.begin() + std::ptrdiff_t(gaps[0]), left.end(), loud) - left.begin());
    double pause = double(pause_end - gaps[0]) / rate;
    EXPECT_GT(pause, 0.2);
    EXPECT_LT(pause, 0.45);
    // The card's bytes resampled: the same samples as SDL's first 1,024.
    std::vector<float> want;
    host::Resampler().push(played.data(), played.size(), kCardRate / rate, want);
    size_t want_first = size_t(std::find_if(want.begin(), want.end(), loud) - want.begin());
    double dot = 0, a2 = 0, b2 = 0;
    for (size_t i = 0; i < 1024; ++i) {
        double a = left[first + i], b = want[want_first + i];
        dot += a * b, a2 += a * a, b2 += b * b;
    }
    EXPECT_GT(dot / std::sqrt(a2 * b2), 0.97) << "not the card's output";
    EXPECT_NEAR(std::sqrt(a2 / b2), 1.0, 0.05) << "master volume 0xFF plays at full level";
    // As long as the card played it, give or take the queue.
    double heard = double(last - first - (pause_end - gaps[0])) / rate;
    size_t card_first = size_t(std::find_if(played.begin(), played.end(), [](uint8_t b) { return b != 0x80; }) - played.begin());
    size_t card_last = played.size() - size_t(std::find_if(played.rbegin(), played.rend(), [](uint8_t b) { return b != 0x80; }) - played.rbegin());
    EXPECT_NEAR(heard, double(card_last - card_first) / kCardRate, 0.03);
}

}  // namespace
