// Sounds in any common format, made by sox, loaded into slots and played:
// the card's bytes match sox's own conversion to its rate within a small
// error.
#include <gtest/gtest.h>

#include <tarnwell/kit/files.hpp>
#include <tarnwell/kit/sounds.hpp>

#include <cmath>
#include <cstdlib>

#include "commands.h"
#include "fixture.h"
#include "host/headless/headless.h"

using twl::Status;
using Bytes = std::vector<uint8_t>;

namespace {

struct KitSoundsTest : DriveTest {
    KitSoundsTest() { machine->set_front_end(&screen); }

    // Runs sox in the drive's folder.
    bool sox(const std::string& args) const {
        return std::system(("cd '" + drive.path.string() + "' && sox " + args + " 2>/dev/null").c_str()) == 0;
    }
    // The samples of a WAV file sox wrote as 8-bit unsigned mono.
    Bytes samples(const std::string& name) const {
        const std::string f = drive.read(name);
        const size_t at = f.find("data");
        if (at == std::string::npos || at + 8 > f.size()) return {};
        const uint8_t* size = reinterpret_cast<const uint8_t*>(f.data() + at + 4);
        const size_t n = std::min(size_t(size[0] | size[1] << 8 | size[2] << 16 | size[3] << 24), f.size() - at - 8);
        return Bytes(f.begin() + std::ptrdiff_t(at + 8), f.begin() + std::ptrdiff_t(at + 8 + n));
    }
    // sox's own conversion of `name` to 8-bit mono at `rate`, not dithered.
    Bytes sox_reference(const std::string& name, int rate) const {
        if (!sox(name + " -r " + std::to_string(rate) + " -c 1 -b 8 -e unsigned-integer -D REF.WAV")) return {};
        return samples("REF.WAV");
    }
    uint8_t slot_byte(int slot, int at) {
        const twl::State& s = st();
        return machine->ems().page(s.page_handle, uint16_t(s.first_sound_page + 4 * (slot - 1) + at / 16384))[at % 16384];
    }

    host::HeadlessFrontEnd screen{"", {.capture_dir = "", .keep_audio = true}};
};

// How far two conversions differ: the root mean square and the largest
// difference, in steps of the 8-bit samples, over the length of the shorter.
struct Difference {
    double rms = 1e9;
    int most = 1 << 30;
};
Difference difference(const Bytes& a, const Bytes& b) {
    const size_t n = std::min(a.size(), b.size());
    if (n == 0) return {};
    double sum = 0;
    int most = 0;
    for (size_t i = 0; i < n; ++i) {
        const int d = int(a[i]) - int(b[i]);
        sum += double(d * d), most = std::max(most, std::abs(d));
    }
    return {std::sqrt(sum / double(n)), most};
}

TEST_F(KitSoundsTest, EveryKindOfFileConvertsAsSoxConvertsIt) {
    if (!twl_testing::have_sox()) GTEST_SKIP() << "sox not installed";
    // Two tones and a sweep, all below 0.9 of the lowest rate's highest
    // frequency (where the two resamplers' filters may differ).
    const std::string sound = "synth 0.4 sine 300 sine 2000 synth 0.4 sine mix 100-3500 gain -6";
    struct Case {
        const char* name;
        const char* format;
        int rate;
    };
    for (const Case& c : {Case{"S16.WAV", "-r 44100 -c 2 -b 16", 11025}, Case{"U8.WAV", "-r 8000 -c 1 -b 8", 11025},
                          Case{"S24.WAV", "-r 48000 -c 2 -b 24", 22050}, Case{"S32.WAV", "-r 22050 -c 1 -b 32", 22050},
                          Case{"F32.WAV", "-r 32000 -c 2 -e floating-point -b 32", 16000},
                          Case{"F64.WAV", "-r 44100 -c 1 -e floating-point -b 64", 11025},
                          Case{"SIX.WAV", "-r 48000 -c 6 -b 16", 22050}, Case{"OGG.OGG", "-r 44100 -c 2", 11025}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sox(std::string("-n ") + c.format + " " + c.name + " " + sound));
        const Bytes want = sox_reference(c.name, c.rate);
        ASSERT_FALSE(want.empty());
        Bytes got;
        ASSERT_EQ(twl::convert_sound(c.name, c.rate, got), Status::ok);
        EXPECT_NEAR(double(got.size()), double(want.size()), 2.0);
        const Difference d = difference(got, want);
        EXPECT_LT(d.rms, 1.0) << "largest difference " << d.most;
        EXPECT_LE(d.most, 6);
    }
}

TEST_F(KitSoundsTest, ASoundPlaysAtTheCardsRateAsSoxWouldHaveMadeIt) {
    if (!twl_testing::have_sox()) GTEST_SKIP() << "sox not installed";
    ASSERT_TRUE(sox("-n -r 44100 -c 2 -b 16 TONE.WAV synth 0.5 sine 440 sine 660 gain -3"));
    ASSERT_EQ(TWLinit(1, 2), 0);
    ASSERT_EQ(TWLinstallsound(4, 0x220, 7, 1), 0);
    TWLsetfrequency(11025);
    EXPECT_DOUBLE_EQ(twl::playback_rate(), 1e6 / 91);  // time constant 165
    ASSERT_EQ(twl::load_sound(2, "TONE.WAV"), Status::ok);
    const Bytes want = sox_reference("TONE.WAV", 10989);
    Bytes converted;
    ASSERT_EQ(twl::convert_sound("TONE.WAV", twl::playback_rate(), converted), Status::ok);
    ASSERT_EQ(st().sound_end[2], int32_t(converted.size()) - 1);  // the sound's end is the slot's end
    EXPECT_NEAR(double(converted.size()), double(want.size()), 2.0);
    EXPECT_EQ(slot_byte(2, int(converted.size())), 0x80);  // silence behind it
    EXPECT_EQ(slot_byte(2, 100), converted[100]);

    TWLplaysound(2, 1, 0);
    for (int n = 0; TWLvoicebusy(1) && n < 100; ++n) TWLwait(1);
    ASSERT_FALSE(TWLvoicebusy(1));
    TWLwait(10);  // the last blocks mixed reach the card
    const Bytes& heard = screen.audio();
    // The sound starts one or two blocks after it was started: where the
    // card's bytes are nearest to sox's conversion.
    Difference best;
    const size_t n = converted.size();
    for (size_t start = 0; start <= 2 * 256 && start + n <= heard.size(); ++start) {
        const Difference d = difference(Bytes(heard.begin() + std::ptrdiff_t(start), heard.begin() + std::ptrdiff_t(start + n)), want);
        if (d.rms < best.rms) best = d;
    }
    EXPECT_LT(best.rms, 1.0) << "largest difference " << best.most;
    EXPECT_LE(best.most, 6);
    TWLclose();
}

TEST_F(KitSoundsTest, WhatDoesNotFitOrIsNoSoundIsRefused) {
    if (!twl_testing::have_sox()) GTEST_SKIP() << "sox not installed";
    ASSERT_EQ(TWLinit(1, 1), 0);
    TWLsetfrequency(22050);  // 65,536 samples last 2.97 s
    ASSERT_TRUE(sox("-n -r 44100 -c 1 -b 16 LONG.WAV synth 3.1 sine 500"));
    ASSERT_TRUE(sox("-n -r 44100 -c 2 LONG.OGG synth 3.1 sine 500"));
    ASSERT_TRUE(sox("-n -r 44100 -c 1 -b 16 FITS.WAV synth 2.9 sine 500"));
    ASSERT_TRUE(sox("-n -r 22050 -c 1 -e ima-adpcm ADPCM.WAV synth 0.2 sine 500"));
    ASSERT_EQ(twl::write_file("TEXT.WAV", "RIFF....WAVEjunk"), Status::ok);
    const int32_t end = st().sound_end[1];
    struct Case {
        int slot;
        const char* name;
        Status result;
    };
    for (const Case& c : {Case{1, "LONG.WAV", Status::too_large}, Case{1, "LONG.OGG", Status::too_large},
                          Case{1, "ADPCM.WAV", Status::unsupported},
                          Case{1, "TEXT.WAV", Status::bad_format}, Case{1, "NONE.WAV", Status::not_found},
                          Case{0, "FITS.WAV", Status::no_room}, Case{2, "FITS.WAV", Status::no_room}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(twl::load_sound(c.slot, c.name), c.result);
        EXPECT_EQ(st().sound_end[1], end);  // the slot is as it was
    }
    EXPECT_EQ(twl::load_sound(1, "FITS.WAV"), Status::ok);
    EXPECT_NEAR(st().sound_end[1], 2.9 * twl::playback_rate(), 2);
    // A WAV of no samples is an empty sound, its end -1, as TWLloadsound has it.
    const std::string empty("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xAC\0\0\x02\0\x10\0data\0\0\0\0", 44);
    ASSERT_EQ(twl::write_file("EMPTY.WAV", empty), Status::ok);
    EXPECT_EQ(twl::load_sound(1, "EMPTY.WAV"), Status::ok);
    EXPECT_EQ(st().sound_end[1], -1);
    Bytes out;
    EXPECT_EQ(twl::convert_sound("FITS.WAV", 100, out), Status::bad_argument);
    TWLclose();
}

}  // namespace
