// The window's sound path on virtual time: the card's output through the
// resampler and the jitter queue to a simulated audio device that takes 240
// frames every 5 ms, while the front end withholds the machine's sound for
// 50 ms as a stalled host would, and the card pauses.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "host/sdl/jitter_queue.h"
#include "host/sdl/playout.h"
#include "pc/machine.h"
#include "session.h"

namespace {

constexpr int kRate = 48000;
constexpr size_t kDeviceFrames = 240;
// A 9 ms floor and a 96-frame fade, with a target that is never given back.
constexpr host::JitterQueue::Settings kTargetKept = {
    .floor = 432, .ceiling = kRate / 4, .fade = 96, .shrink_per_second = 0, .hold_seconds = 0};

// A device on the machine's clock: pulls a buffer every 5 ms of virtual time.
// While `withhold_until` lies ahead the card's blocks are held back, then
// handed over at once, as they reach the front end after a host stall.
struct Device : pc::FrontEnd {
    host::Playout playout{kRate, kDeviceFrames};
    std::vector<float> left;  // what the device played
    pc::Nanos pulled{0}, withhold_until{0};
    double slow = 1.0;               // the device's clock against its nominal rate
    std::vector<uint32_t> fill;      // the queue's fill before each pull
    std::vector<std::vector<uint8_t>> held;
    std::vector<pc::AudioBlock> held_blocks;

    void present(const pc::Frame&) override {}
    void pump(pc::Machine& m) override {
        const pc::Nanos now = m.clock().now();
        if (now >= withhold_until && !held.empty()) {
            for (size_t i = 0; i < held.size(); ++i) held_blocks[i].samples = held[i].data(), playout.play(held_blocks[i]);
            held.clear(), held_blocks.clear();
        }
        if (!m.sound_blaster().playing()) playout.card_stopped();
        const pc::Nanos period{int64_t(1e9 * slow * kDeviceFrames / kRate)};
        float buffer[2 * kDeviceFrames];
        for (; pulled + period <= now; pulled += period) {
            if (playout.queue().playing()) fill.push_back(playout.queue().queued());
            playout.pull(buffer, kDeviceFrames, double(pulled.count()) / 1e9);
            for (size_t i = 0; i < kDeviceFrames; ++i) left.push_back(buffer[2 * i]);
        }
    }
    void audio(const pc::AudioBlock& b) override {
        if (b.time < withhold_until) {
            held.emplace_back(b.samples, b.samples + b.count);
            held_blocks.push_back(b);
            return;
        }
        playout.play(b);
    }
};

struct PlayoutTest : ::testing::Test {
    twl_testing::TempDir dir;
    std::unique_ptr<pc::Machine> machine;
    std::unique_ptr<twl::Program> program;
    Device device;

    // A steady tone of 25 card samples a period (439.56 Hz at 10,989 Hz), 5.9 s long.
    void SetUp() override {
        std::string tone;
        for (int i = 0; i < 65000; ++i) tone += char(std::lround(128 + 60 * std::sin(2 * M_PI * i / 25.0)));
        dir.write("TONE.RAW", tone);
        machine = std::make_unique<pc::Machine>(twl_testing::on_drives(dir.path));
        program = std::make_unique<twl::Program>(*machine);
        machine->set_front_end(&device);
        ASSERT_EQ(TWLinit(0, 1), 0);
        ASSERT_EQ(TWLinstallsound(4, 0x220, 7, 1), 0);
        TWLsetfrequency(11025);
        ASSERT_EQ(TWLloadrawsound(1, "TONE.RAW", 0, 0, 65000), 0);
        TWLplaysound(1, 1, 0);
    }
    void TearDown() override { TWLclose(); }

    void stall_at_next_frame() {
        device.withhold_until = machine->clock().now() + pc::Nanos{50'000'000};
    }
    const host::QueueFigures figures() const { return device.playout.queue().figures(); }
    // The largest step between two samples the device played from `from` on.
    float largest_step(size_t from) const {
        float most = 0;
        for (size_t i = from + 1; i < device.left.size(); ++i) most = std::max(most, std::fabs(device.left[i] - device.left[i - 1]));
        return most;
    }
    // Stretches of 1 ms or more of silence from `from` on.
    int gaps(size_t from) const {
        int n = 0;
        for (size_t i = from, run = 0; i < device.left.size(); ++i) {
            run = std::fabs(device.left[i]) < 1e-3f ? run + 1 : 0;
            n += run == kRate / 1000;
        }
        return n;
    }
};

TEST_F(PlayoutTest, StallFadesOnceThenThePlayoutGrowsAndPlaysTheNextOneThrough) {
    TWLwait(35);
    const size_t steady = device.left.size() - kRate / 4;  // a quarter second of the steady tone
    const float tone_step = largest_step(steady);
    ASSERT_GT(tone_step, 0.01f) << "the tone plays";
    ASSERT_EQ(gaps(steady), 0);
    const uint32_t floor = figures().target;

    stall_at_next_frame();
    TWLwait(35);
    EXPECT_EQ(figures().underruns, 1u) << "a 50 ms stall runs a queue of " << floor << " frames dry";
    EXPECT_LT(largest_step(steady), tone_step * 1.3f) << "it fades out and back in: no click";
    EXPECT_GT(figures().target, floor + kRate * 30 / 1000) << "the queue grew by the gap";

    const size_t after_first = device.left.size();
    stall_at_next_frame();
    TWLwait(70);
    EXPECT_EQ(figures().underruns, 1u) << "the second stall plays through";
    EXPECT_EQ(gaps(after_first), 0);
    EXPECT_LT(largest_step(after_first), tone_step * 1.05f);

    // Played without a stall, the target gives the growth back: nothing for
    // some seconds after running dry, then slowly (the card plays silence
    // once the tone has ended).
    const uint32_t grown = figures().target;
    TWLwait(210);
    EXPECT_EQ(gaps(after_first), 0);
    EXPECT_GE(figures().target, grown);
    TWLwait(700);
    EXPECT_LT(figures().target, grown);
    EXPECT_GT(figures().target, floor);
}

// A device whose clock runs 2 % slow from the start (SDL's disk driver does):
// its rate is learnt within a fraction of a second, so the queue holds its
// target and the sound is no later than it should be.
TEST_F(PlayoutTest, SlowDeviceIsLearntAtOnceAndTheFillHoldsItsTarget) {
    device.slow = 1.02;
    TWLwait(35);
    const size_t settled = device.fill.size();
    TWLwait(140);
    const uint32_t target = figures().target;
    double sum = 0;
    for (size_t i = settled; i < device.fill.size(); ++i) sum += device.fill[i];
    const double mean = sum / double(device.fill.size() - settled);
    EXPECT_NEAR(mean, target, kRate * 0.001) << "the fill before a pull keeps to the target within 1 ms";
    EXPECT_NEAR(device.playout.measured_rate(), kRate / 1.02, kRate * 0.001);
    EXPECT_EQ(figures().underruns, 0u);
}

TEST_F(PlayoutTest, PausedCardIsSilenceNotAStall) {
    TWLwait(35);
    const uint32_t floor = figures().target;
    TWLpausesound();
    TWLwait(21);
    const size_t paused = device.left.size();
    TWLresumesound();
    TWLwait(35);
    EXPECT_EQ(figures().underruns, 0u);
    EXPECT_EQ(figures().target, floor);
    // Silence while paused, the tone again after.
    EXPECT_LT(std::fabs(device.left[paused - 1]), 1e-3f);
    EXPECT_GT(largest_step(paused), 0.01f);
}

// The card stopping while the queue is already dry (the host stalled just
// before): the silence after it is no longer counted as the stall's gap, and
// the next sound starts from the target the stall left, not one grown by
// the whole silence.
TEST(JitterQueue, SilenceAfterTheCardStopsIsNoStall) {
    host::JitterQueue queue(kRate, kTargetKept);
    std::vector<float> frames(2 * 4000, 0.25f), out(2 * kDeviceFrames);
    queue.push(frames.data(), 1000);
    for (int i = 0; i < 6; ++i) queue.pull(out.data(), kDeviceFrames);  // dry during the stream
    ASSERT_EQ(queue.figures().underruns, 1u);
    queue.end_of_stream();
    for (int i = 0; i < 400; ++i) queue.pull(out.data(), kDeviceFrames);  // 2 s of silence
    queue.push(frames.data(), 4000);
    for (int i = 0; i < 4; ++i) queue.pull(out.data(), kDeviceFrames);
    EXPECT_TRUE(queue.playing());
    EXPECT_LE(queue.figures().target, 432u + 96u) << "at most the near miss before it ran dry";
    EXPECT_LT(queue.figures().gap_frames, uint64_t(kRate) / 10);
}

// A producer handing over a millisecond's worth at a time, as fast as the
// queue asks, and a device taking a buffer every 5 ms. A hold-up that nearly
// runs the queue dry grows it, so that a longer one a second later plays
// through; without the growth the longer one would run it dry.
TEST(JitterQueue, NearMissGrowsTheQueueSoTheNextHoldUpPlaysThrough) {
    host::JitterQueue queue(kRate, kTargetKept);
    std::vector<float> frames(2 * 4000, 0.25f), out(2 * kDeviceFrames);
    double owed = 0;
    int held = 0;  // milliseconds of production held back
    auto run = [&](int ms, int hold_at, int hold_ms) {
        for (int t = 0; t < ms; ++t) {
            owed += 48 / queue.speed();
            if (t >= hold_at && t < hold_at + hold_ms) {
                ++held;
            } else {
                queue.push(frames.data(), size_t(owed)), owed -= size_t(owed), held = 0;
            }
            if (t % 5 == 4) queue.pull(out.data(), kDeviceFrames);
        }
    };
    run(1000, -1, 0);
    ASSERT_TRUE(queue.playing());
    run(1000, 502, 3);  // 3 ms up to a pull: 144 of the 192 frames to spare
    EXPECT_GT(queue.figures().target, 432u);
    run(1000, 500, 5);  // 5 ms up to a pull: more than there was to spare before
    EXPECT_EQ(queue.figures().underruns, 0u);
}

}  // namespace
