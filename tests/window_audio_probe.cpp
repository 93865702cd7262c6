// The window's sound measured as a player hears it, through SDL's disk audio
// driver (run under a virtual X server: tests/under_xvfb.sh). Not a test:
// its figures depend on how busy the machine is.
//
//   window_audio_probe tone SECONDS OUT      a steady 439.56 Hz tone at the
//       card's 10,989 Hz: stretches of silence in what the card played and
//       in what SDL played, the largest step between two samples against the
//       tone's own, the queue's figures; OUT.raw is what SDL played (float
//       stereo at the device's rate).
//   window_audio_probe latency RATE OUT      a short tone every 0.25 s for
//       10 s at the card's RATE: for each, TWLplaysound to the card playing
//       its first sample (the card's hand-over) and to that sample reaching
//       the device, with their distributions.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "host/sdl/window.h"
#include "pc/machine.h"
#include "session.h"

namespace {

using Steady = std::chrono::steady_clock;

// Shows the frames, plays the sound and keeps what the card played with its
// times, and what the device took and when.
struct Tee : pc::FrontEnd {
    host::SdlFrontEnd& window;
    std::vector<uint8_t> played;
    std::vector<pc::Nanos> played_at;  // machine time of each byte
    std::vector<Steady::time_point> handed_at;  // when it reached the front end
    // What the device took (the left side), and when each buffer began.
    std::mutex taken_lock;
    std::vector<float> heard;
    struct Pull {
        size_t first;  // index in `heard`
        Steady::time_point at;
    };
    std::vector<Pull> pulls;
    pc::Nanos machine_to_steady{INT64_MIN};  // steady time minus machine time, the largest seen
    explicit Tee(host::SdlFrontEnd& w) : window(w) {
        window.sound().set_tap([this](const float* frames, size_t count, Steady::time_point at) {
            std::lock_guard hold(taken_lock);
            pulls.push_back({heard.size(), at});
            for (size_t i = 0; i < count; ++i) heard.push_back(frames[2 * i]);
        });
    }
    ~Tee() override { window.sound().set_tap({}); }
    void present(const pc::Frame& f) override { window.present(f); }
    void pump(pc::Machine& m) override {
        window.pump(m);
        const auto now = Steady::now();
        machine_to_steady = std::max(machine_to_steady, now.time_since_epoch() - m.clock().now());
        const host::QueueFigures f = window.sound().figures();
        if (f.pulled) queued_ms.push_back(f.queued * 1000.0 / window.sound().rate());
    }
    std::vector<double> queued_ms;  // the queue's fill at each pump
    std::vector<double> handed_ms;  // host time between two blocks reaching the front end
    Steady::time_point last_block{};
    void audio(const pc::AudioBlock& b) override {
        const auto now = Steady::now();
        if (last_block != Steady::time_point{}) handed_ms.push_back(std::chrono::duration<double, std::milli>(now - last_block).count());
        last_block = now;
        for (size_t i = 0; i < b.count; ++i) {
            played.push_back(b.samples[i]), played_at.push_back(b.time + b.period * int64_t(i));
            handed_at.push_back(now);
        }
        window.audio(b);
    }
    // The machine time at which frame `f` of what the device took is heard,
    // as a device playing each buffer from the moment it takes it would.
    double heard_ms(size_t f, int rate) const {
        const auto after = std::upper_bound(pulls.begin(), pulls.end(), f, [](size_t v, const Pull& p) { return v < p.first; });
        if (after == pulls.begin()) return NAN;
        const Pull& p = *(after - 1);
        return double((p.at.time_since_epoch() - machine_to_steady).count()) / 1e6 + double(f - p.first) * 1000.0 / rate;
    }
};

// Stretches of at least 1 ms where `silent(i)` holds, and their total length.
template <typename F>
void stretches(const char* what, size_t n, double rate, F silent) {
    int count = 0;
    double total_ms = 0, longest_ms = 0;
    for (size_t i = 0, run = 0; i <= n; ++i) {
        if (i < n && silent(i)) {
            ++run;
            continue;
        }
        if (run >= size_t(rate / 1000)) {
            ++count;
            total_ms += run * 1000.0 / rate;
            longest_ms = std::max(longest_ms, run * 1000.0 / rate);
        }
        run = 0;
    }
    std::printf("%s: %d stretches of silence of 1 ms or more, %.1f ms in all, the longest %.1f ms\n", what, count, total_ms,
                longest_ms);
}

void percentiles(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    auto at = [&](double p) { return v[size_t(p * double(v.size() - 1))]; };
    std::printf("%s (ms): min %.1f  median %.1f  90%% %.1f  99%% %.1f  max %.1f  (%zu)\n", what, v.front(), at(0.5), at(0.9), at(0.99), v.back(),
                v.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s tone SECONDS OUT | latency RATE OUT\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1], out = argv[3];
    const int arg = std::atoi(argv[2]);
    const std::string raw = out + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    twl_testing::TempDir dir;
    // The tone: 25 card samples a period, 2,620 periods, so that its loop
    // (and the silent block the mixer puts between passes) joins at zero.
    std::string tone, blip;
    for (int i = 0; i < 65500; ++i) tone += char(std::lround(128 + 60 * std::sin(2 * M_PI * i / 25.0)));
    for (int i = 0; i < 256; ++i) blip += char(std::lround(128 + 100 * std::cos(2 * M_PI * i / 25.0)));
    dir.write("TONE.RAW", tone);
    dir.write("BLIP.RAW", blip);

    int rate = 0;
    std::vector<double> handover, window_part, chunk_part;
    std::vector<pc::Nanos> asked;
    {
        host::SdlFrontEnd window({.title = "window audio probe"});
        Tee tee(window);
        twl_testing::Session session(twl_testing::on_drives(dir.path, {}, twl_testing::real_time()));
        pc::Machine& machine = session.machine;
        machine.set_front_end(&tee);
        if (TWLinit(0, 1) != 0 || TWLinstallsound(4, 0x220, 7, 1) != 0) return 1;
        TWLwait(14);
        if (mode == "tone") {
            TWLsetfrequency(11025);
            TWLloadrawsound(1, "TONE.RAW", 0, 0, 65500);
            TWLplaysound(1, 1, 1);
            TWLwait(uint16_t(70 * arg));
        } else {
            TWLsetfrequency(arg);
            TWLloadrawsound(1, "BLIP.RAW", 0, 0, 256);
            TWLwait(35);
            for (int i = 0; i < 40; ++i) {
                asked.push_back(machine.clock().now());
                TWLplaysound(1, 1, 0);
                // A quarter second, waited at an odd moment against the card's blocks.
                const auto until = machine.clock().now() + pc::Nanos{250'000'000 + 1'300'000 * (i % 7)};
                while (machine.clock().now() < until) machine.idle();
            }
        }
        TWLclose();
        TWLwait(28);
        rate = window.sound().rate();
        const host::QueueFigures f = window.sound().figures();
        std::printf("device %d Hz (measured %.0f); queue: %u underruns, %.1f ms of gaps, target %.1f ms now, speed %.4f\n", rate,
                    f.device_rate, f.underruns, double(f.gap_frames) * 1000.0 / rate, f.target * 1000.0 / rate, f.speed);
        if (!tee.handed_ms.empty()) {
            percentiles("host time between two blocks of the card", tee.handed_ms);
            std::vector<double> longest = tee.handed_ms;
            std::sort(longest.rbegin(), longest.rend());
            longest.resize(std::min<size_t>(longest.size(), 8));
            std::printf("the longest:");
            for (double ms : longest) std::printf(" %.1f", ms);
            std::printf(" ms\n");
        }
        if (!tee.queued_ms.empty()) percentiles("the queue's fill", tee.queued_ms);
        std::lock_guard hold(tee.taken_lock);
        if (tee.pulls.size() > 1) {
            const auto& a = tee.pulls.front();
            const auto& b = tee.pulls.back();
            std::printf("the device took %.0f frames a second\n",
                        double(b.first - a.first) / std::chrono::duration<double>(b.at - a.at).count());
        }
        const std::vector<float>& left = tee.heard;
        if (mode == "tone") {
            const std::vector<uint8_t>& p = tee.played;
            const auto first = std::find_if(p.begin(), p.end(), [](uint8_t b) { return b != 0x80; }) - p.begin();
            const double card_hz = 1e9 / 91000.0;
            stretches("card", p.size() - size_t(first), card_hz, [&](size_t i) { return p[size_t(first) + i] == 0x80; });
            std::ofstream(out + ".card.raw", std::ios::binary).write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
            const size_t from = size_t(std::find_if(left.begin(), left.end(), [](float v) { return std::fabs(v) > 1e-3f; }) - left.begin());
            size_t to = left.size();
            while (to > from && std::fabs(left[to - 1]) < 1e-3f) --to;
            stretches("SDL", to - from, rate, [&](size_t i) { return std::fabs(left[from + i]) < 1e-3f; });
            // The tone's own largest step: 2 pi f / rate of its amplitude.
            const double tone_step = 2 * M_PI * (card_hz / 25) / rate * 60.0 / 128.0;
            double most = 0;
            size_t where = 0;
            for (size_t i = from + 1; i < to; ++i)
                if (std::fabs(left[i] - left[i - 1]) > most) most = std::fabs(left[i] - left[i - 1]), where = i;
            std::printf("largest step %.4f at %.3f s (the tone's own %.4f: %.2f times)\n", most, double(where - from) / rate, tone_step,
                        most / tone_step);
        } else {
            // Each blip: the card's first loud byte after the call, and the
            // device's first loud frame after the one before.
            size_t c = 0, d = 0;
            for (pc::Nanos t : asked) {
                while (c < tee.played.size() && (tee.played_at[c] < t || tee.played[c] == 0x80)) ++c;
                while (d < left.size() && std::fabs(left[d]) < 0.05f) ++d;
                if (c == tee.played.size() || d == left.size()) break;
                const double card_ms = double(tee.played_at[c].count()) / 1e6, heard = tee.heard_ms(d, rate);
                handover.push_back(card_ms - double(t.count()) / 1e6);
                window_part.push_back(heard - card_ms);
                const double handed = double((tee.handed_at[c].time_since_epoch() - tee.machine_to_steady).count()) / 1e6;
                chunk_part.push_back(handed - card_ms);
                d += size_t(rate) / 10;  // past this blip
                while (c < tee.played.size() && tee.played[c] != 0x80) ++c;
            }
            percentiles("TWLplaysound to the card's first sample (hand-over)", handover);
            percentiles("the card's first sample to the device (window)", window_part);
            percentiles("  of it, the card's sample to the front end", chunk_part);
            std::vector<double> total(handover.size());
            for (size_t i = 0; i < total.size(); ++i) total[i] = handover[i] + window_part[i];
            percentiles("TWLplaysound to the device", total);
        }
    }
    return 0;
}
