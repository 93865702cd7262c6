// The sound card: DSP reset, version, busy and data-available bits, the
// commands the library sends, output from DMA at the time-constant rate with
// an IRQ per block, the mixer's master volume.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "pc/machine.h"

namespace {

using pc::Nanos;

// Keeps what the card played.
struct Recorder : pc::FrontEnd {
    // Samples of successive blocks back to back, so index i is the i-th byte the card played.
    std::vector<uint8_t> bytes;
    std::vector<pc::AudioBlock> blocks;
    void present(const pc::Frame&) override {}
    void audio(const pc::AudioBlock& b) override {
        // The samples are copied out of the block here; from `blocks` the tests take only the time
        // and the period.
        bytes.insert(bytes.end(), b.samples, b.samples + b.count);
        blocks.push_back(b);
    }
};

// The configuration is built in a lambda because `m` is constructed from it in the initialiser
// list. `rec` is attached in the constructor's body, when both members exist.
struct SoundBlaster : ::testing::Test {
    explicit SoundBlaster(pc::SoundBlasterConfig sb = {}, bool virtual_time = true)
        : m([&] {
              pc::MachineConfig cfg;
              cfg.sound = sb;
              cfg.virtual_time = virtual_time;
              return cfg;
          }()) {
        m.set_front_end(&rec);
    }
    pc::Machine m;
    Recorder rec;
    uint16_t base = 0x220;

    // Stops at the first idle() that brings the clock to `t` or beyond, so now() may be a little
    // later than `t` afterwards.
    void run_until(Nanos t) {
        while (m.clock().now() < t) m.idle();
    }
    // The library's waits: bit 7 of +0Ch clear, bit 7 of +0Eh set; the
    // number of polls it took.
    int write(uint8_t v) {
        // Counts only the polls that found the card busy: 0 means it took the byte at once.
        int polls = 0;
        while (m.in(uint16_t(base + 0x0C)) & 0x80) ++polls;
        m.out(uint16_t(base + 0x0C), v);
        return polls;
    }
    // Gives up after 65,535 polls and then reads the data port all the same, so `v` means
    // something only if the returned count is below that.
    int read(uint8_t& v) {
        int polls = 0;
        while (!(m.in(uint16_t(base + 0x0E)) & 0x80) && polls < 65535) ++polls;
        v = m.in(uint16_t(base + 0x0A));
        return polls;
    }
    // Writes 1 and then 0 to +6, with four port reads between them as a short delay, and returns
    // the byte the card answers with; a working card gives AAh.
    uint8_t reset() {
        m.out(uint16_t(base + 6), 1);
        for (int i = 0; i < 4; ++i) m.in(uint16_t(base + 6));
        m.out(uint16_t(base + 6), 0);
        uint8_t v;
        read(v);
        return v;
    }
    // Auto-initialised output of the 256 bytes at linear `addr` on DMA 1,
    // `tc` as time constant, with IRQ 7 unmasked.
    void start(uint32_t addr, uint8_t tc) {
        // The channel stays masked while it is programmed. The write to 0Ch resets the
        // controller's byte order, so that address and count go in low byte first. The count is
        // one less than the length: 00FFh for 256 bytes.
        m.out(0x0A, 5);
        m.out(0x0C, 0);
        m.out(0x0B, 0x59);
        m.out(0x83, uint8_t(addr >> 16));
        m.out(0x02, uint8_t(addr));
        m.out(0x02, uint8_t(addr >> 8));
        m.out(0x03, 0xFF);
        m.out(0x03, 0x00);
        m.out(0x0A, 1);
        m.out(0x21, uint8_t(m.in(0x21) & ~0x80));
        // Each byte goes through write(), which waits for the card to be ready. The block length
        // is also sent as length minus one, FFh 00h, so that a block ends with each pass over the
        // DMA buffer. The period is 256 - `tc` microseconds: A5h is 165, which gives 91.
        for (uint8_t b : {uint8_t(0xD1), uint8_t(0x40), tc, uint8_t(0x48), uint8_t(0xFF), uint8_t(0x00), uint8_t(0x1C)})
            write(b);
    }
};

TEST_F(SoundBlaster, ResetAnswersAaAfterItsDelay) {
    m.out(0x226, 1);
    m.out(0x226, 0);
    // Taken after the 0 is written, since the delay counts from the end of the reset pulse.
    Nanos t0 = m.clock().now();
    uint8_t v;
    int polls = read(v);
    EXPECT_EQ(v, 0xAA);
    EXPECT_GE(m.clock().now() - t0, pc::kDspResetTime);
    EXPECT_LT(polls, 65535) << "the library's wait is long enough";
    EXPECT_FALSE(m.in(0x22E) & 0x80) << "nothing more to read";
}

TEST_F(SoundBlaster, BusyAfterEachByteWithinTheWait) {
    reset();
    m.out(0x22C, 0xD1);
    EXPECT_TRUE(m.in(0x22C) & 0x80);
    int polls = write(0xD3);
    EXPECT_GT(polls, 0);
    EXPECT_LT(polls, 10);
    // reset() writes only to +6, so the command bytes are just these two.
    EXPECT_EQ(m.sound_blaster().dsp_bytes(), (std::vector<uint8_t>{0xD1, 0xD3}));
    EXPECT_FALSE(m.sound_blaster().speaker_on());
}

struct Versions : SoundBlaster, ::testing::WithParamInterface<uint16_t> {
    // GetParam() is static, so it can be called before the WithParamInterface base is constructed.
    Versions() : SoundBlaster({.version = GetParam()}) {}
};

TEST_P(Versions, E1AnswersMajorThenMinor) {
    ASSERT_EQ(reset(), 0xAA);
    write(0xE1);
    uint8_t major, minor;
    read(major);
    read(minor);
    EXPECT_EQ(major << 8 | minor, GetParam());
}
INSTANTIATE_TEST_SUITE_P(OneToFour, Versions, ::testing::Values(0x0105, 0x0201, 0x0302, 0x040D));

TEST(SoundBlasterAbsent, NoCardReadsFloatingBus) {
    pc::MachineConfig cfg;
    cfg.sound.present = false;
    pc::Machine m(cfg);
    m.out(0x226, 1);
    m.out(0x226, 0);
    // FFh has bit 7 set, so a wait for data would end at once here; only the missing AAh shows
    // that there is no card.
    EXPECT_EQ(m.in(0x22E), 0xFF);
    EXPECT_EQ(m.in(0x22A), 0xFF);
}

TEST(SoundBlasterPorts, BaseIrqAndDmaFromTheSettings) {
    pc::MachineConfig cfg;
    cfg.sound = {.base = 0x240, .irq = 5, .dma = 3};
    pc::Machine m(cfg);
    EXPECT_EQ(m.in(0x22E), 0xFF) << "nothing at 220h";
    m.out(0x246, 1);
    m.out(0x246, 0);
    while (!(m.in(0x24E) & 0x80)) m.idle();
    EXPECT_EQ(m.in(0x24A), 0xAA);
}

TEST_F(SoundBlaster, MixerRegistersKeepTheirValues) {
    EXPECT_EQ(m.sound_blaster().mixer(0x22), 0xFF);
    m.out(0x224, 0x22);
    m.out(0x225, 0x77);
    EXPECT_EQ(m.in(0x225), 0x77);
    EXPECT_EQ(m.sound_blaster().mixer(0x22), 0x77);
}

TEST_F(SoundBlaster, PlaysDmaBytesAtTheRateWithAnIrqPerBlock) {
    std::vector<Nanos> irqs;
    // The handler does both acknowledgements: reading +0Eh releases the card's request, and 20h to
    // port 20h ends the interrupt at the controller. IRQ 7 arrives through vector 0Fh.
    m.register_code({0x3000, 0}, [&](pc::Regs&) {
        irqs.push_back(m.clock().now());
        m.in(0x22E);
        m.out(0x20, 0x20);
    });
    m.memory().set_vector(0x0F, {0x3000, 0});
    for (int i = 0; i < 256; ++i) *m.memory().linear(0x12300 + uint32_t(i)) = uint8_t(i);
    reset();
    start(0x12300, 0xA5);  // 91 µs per byte
    Nanos t0 = m.clock().now();
    // Three blocks of 256 x 91 µs are 69.888 ms. The extra 50 µs lets the third interrupt be
    // handled and is far too short for a fourth.
    run_until(t0 + Nanos{3 * 256 * 91'000 + 50'000});
    ASSERT_EQ(irqs.size(), 3u);
    for (size_t k = 0; k < irqs.size(); ++k) {
        Nanos due = t0 + Nanos{int64_t(k + 1) * 256 * 91'000};
        EXPECT_GE(irqs[k], due);
        EXPECT_LT(irqs[k], due + Nanos{5'000}) << k;
    }
    ASSERT_GE(rec.bytes.size(), 768u);
    for (size_t i = 0; i < 768; ++i) ASSERT_EQ(rec.bytes[i], uint8_t(i)) << i;
    EXPECT_EQ(rec.blocks.front().period, Nanos{91'000});
    // The first byte sounds one period after the start, not at the start itself.
    EXPECT_EQ(rec.blocks.front().time, t0 + Nanos{91'000});
}

TEST_F(SoundBlaster, UnacknowledgedInterruptRaisesNoMore) {
    int calls = 0;
    m.register_code({0x3000, 0}, [&](pc::Regs&) { ++calls; m.out(0x20, 0x20); });  // never reads +0Eh
    m.memory().set_vector(0x0F, {0x3000, 0});
    reset();
    start(0x12300, 0xD6);  // 42 µs
    // Four blocks end in this time: the first raises the interrupt and the other three are counted
    // as lost, although the controller got its end of interrupt.
    run_until(m.clock().now() + Nanos{4 * 256 * 42'000});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m.sound_blaster().interrupts_lost(), 3u);
}

TEST_F(SoundBlaster, HaltStopsOutputAndContinueGoesOnWhereItStopped) {
    reset();
    start(0x12300, 0xA5);
    run_until(m.clock().now() + Nanos{100 * 91'000});
    write(0xD0);
    uint64_t played = m.sound_blaster().samples_played();
    // 50 ms is more than two blocks of 23.296 ms, so output that ran on would show in both counts.
    run_until(m.clock().now() + Nanos{50'000'000});
    EXPECT_EQ(m.sound_blaster().samples_played(), played);
    EXPECT_EQ(m.sound_blaster().interrupts_raised(), 0u);
    write(0xD4);
    // About 300 periods have now been played, between one block (256) and two (512), hence exactly
    // one interrupt.
    run_until(m.clock().now() + Nanos{200 * 91'000});
    EXPECT_EQ(m.sound_blaster().interrupts_raised(), 1u) << "256 bytes after the start, not counting the halt";
    EXPECT_GT(m.sound_blaster().samples_played(), played);
}

TEST_F(SoundBlaster, TimeConstantSetsThePeriodAndResetStopsOutput) {
    reset();
    start(0x12300, 0xD4);  // 44 µs: 22,727 Hz
    EXPECT_EQ(m.sound_blaster().sample_period(), Nanos{44'000});
    run_until(m.clock().now() + Nanos{2'000'000});
    EXPECT_TRUE(m.sound_blaster().playing());
    reset();
    EXPECT_FALSE(m.sound_blaster().playing());
    uint64_t played = m.sound_blaster().samples_played();
    run_until(m.clock().now() + Nanos{2'000'000});
    EXPECT_EQ(m.sound_blaster().samples_played(), played);
}

TEST_F(SoundBlaster, SpeakerOffPlaysSilence) {
    for (int i = 0; i < 256; ++i) *m.memory().linear(0x12300 + uint32_t(i)) = 0x10;
    reset();
    start(0x12300, 0xA5);
    // Must follow start(), whose first command turns the speaker on. Memory holds 10h throughout,
    // so an 80h, the midpoint of unsigned samples, can only come from the muting.
    write(0xD3);
    run_until(m.clock().now() + Nanos{40 * 91'000});
    ASSERT_FALSE(rec.bytes.empty());
    EXPECT_EQ(rec.bytes.back(), 0x80);
}

// On the host's clock the blocks come at the card's rate: never more
// interrupts than blocks the host's time allows, and the card goes on. A
// busy host may take fewer (a new block waits for the last one's
// interrupt), so only those bounds are checked.
struct SoundBlasterRealTime : SoundBlaster {
    SoundBlasterRealTime() : SoundBlaster({}, false) {}
};

TEST_F(SoundBlasterRealTime, InterruptsFollowTheHostClock) {
    int calls = 0;
    m.register_code({0x3000, 0}, [&](pc::Regs&) { ++calls; m.in(0x22E); m.out(0x20, 0x20); });
    m.memory().set_vector(0x0F, {0x3000, 0});
    reset();
    start(0x12300, 0xD4);  // 256 x 44 µs = 11.264 ms a block
    Nanos t0 = m.clock().now();
    run_until(t0 + Nanos{40'000'000});
    while (calls < 2 && m.clock().now() < t0 + Nanos{5'000'000'000}) m.idle();
    EXPECT_GE(calls, 2);
    EXPECT_LE(calls, (m.clock().now() - t0).count() / (256 * 44'000) + 1);
}

// A handler that comes late (interrupts off while the host sleeps past
// several blocks) still refills the buffer before the card plays it again:
// every block it wrote is played once, none of them twice.
TEST_F(SoundBlasterRealTime, LateInterruptPlaysNoStaleBlock) {
    constexpr uint32_t kBuffer = 0x12300;
    uint8_t next = 0x90;
    auto fill = [&] { std::memset(m.memory().linear(kBuffer), next++, 256); };
    m.register_code({0x3000, 0}, [&](pc::Regs&) { m.in(0x22E); fill(); m.out(0x20, 0x20); });
    m.memory().set_vector(0x0F, {0x3000, 0});
    reset();
    fill();
    start(kBuffer, 0xD4);  // 11.264 ms a block
    run_until(m.clock().now() + Nanos{30'000'000});
    m.cli();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    m.sti();
    run_until(m.clock().now() + Nanos{30'000'000});
    m.out(0x21, 0xFF);  // no more blocks counted from here
    // Runs of one value, each a whole block; the last may still be playing.
    std::vector<size_t> runs{1};
    for (size_t i = 1; i < rec.bytes.size(); ++i) {
        if (rec.bytes[i] == rec.bytes[i - 1]) {
            ++runs.back();
            continue;
        }
        EXPECT_EQ(rec.bytes[i], rec.bytes[i - 1] + 1) << "at byte " << i;
        runs.push_back(1);
    }
    ASSERT_GE(runs.size(), 6u);
    for (size_t i = 0; i + 1 < runs.size(); ++i) EXPECT_EQ(runs[i], 256u) << "block " << i;
}

}  // namespace
