// A Sound Blaster compatible card: the DSP (reset, version, speaker, 8-bit
// auto-initialised DMA output at a time-constant rate) and the mixer chip's
// registers. While output runs, the card takes one byte from its DMA
// channel every sample period, hands the bytes it played to the front end,
// and raises its IRQ after each block.
//
// Ports from the base: +4 mixer address, +5 mixer data, +6 DSP reset,
// +0Ah DSP read data, +0Ch DSP write (reading it: bit 7 busy), +0Eh DSP
// read status (bit 7 data available; reading it acknowledges the IRQ).
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "pc/device.h"

namespace pc {

class Machine;

struct SoundBlasterConfig {
    bool present = true;      // false: no card, its ports read FFh
    uint16_t base = 0x220;
    uint8_t irq = 7;          // 0..7 on the master interrupt controller
    uint8_t dma = 1;          // 0..3
    uint16_t version = 0x0302;  // DSP version, major << 8 | minor: 1.05 .. 4.13
};

// Times the DSP takes.
inline constexpr Nanos kDspResetTime{100'000};  // 100 µs from the end of a reset to the AAh byte
inline constexpr Nanos kDspBusyTime{3'000};     // 3 µs busy after each byte written

class SoundBlaster : public Device {
public:
    const char* name() const override { return "the sound card"; }
    explicit SoundBlaster(SoundBlasterConfig cfg = {}) : cfg_(cfg) {}
    void attach(Machine& m);
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    Nanos next_event() const override;
    // Plays the samples due by `now`.
    void run(Nanos now) override;

    const SoundBlasterConfig& config() const { return cfg_; }
    // The bytes written to the DSP (commands and their data), in order: the
    // last 32,768 to 65,536 of them.
    const std::vector<uint8_t>& dsp_bytes() const { return dsp_bytes_; }
    void clear_dsp_bytes() { dsp_bytes_.clear(); }
    uint8_t mixer(uint8_t reg) const { return mixer_[reg]; }
    uint8_t time_constant() const { return time_constant_; }
    // One sample period: 256 - time constant microseconds.
    Nanos sample_period() const { return Nanos{(256 - time_constant_) * 1000}; }
    bool playing() const { return playing_ && !halted_; }
    bool speaker_on() const { return speaker_; }
    unsigned resets() const { return resets_; }
    unsigned interrupts_raised() const { return irqs_raised_; }
    // Blocks that ended while the previous interrupt was still not acknowledged.
    unsigned interrupts_lost() const { return irqs_lost_; }
    uint64_t samples_played() const { return samples_played_; }

private:
    void reset();
    void command(uint8_t byte);
    void reply(uint8_t byte, Nanos at);
    bool data_available() const;
    void play_due(Nanos now);
    void flush_audio();
    void halt();
    void resume();

    SoundBlasterConfig cfg_;
    Machine* m_ = nullptr;

    // DSP.
    bool in_reset_ = false;
    struct Reply {
        uint8_t byte;
        Nanos ready;
    };
    std::deque<Reply> replies_;
    uint8_t last_read_ = 0xFF;
    Nanos busy_until_{0};
    uint8_t command_ = 0;        // command waiting for its data bytes
    std::array<uint8_t, 2> args_{};
    int args_needed_ = 0, args_got_ = 0;
    std::vector<uint8_t> dsp_bytes_;
    bool speaker_ = false;
    uint8_t time_constant_ = 0xA5;
    uint16_t block_size_ = 0x07FF;  // bytes per block - 1

    // Output.
    bool playing_ = false;       // auto-initialised output started
    bool halted_ = false;        // D0h until D4h
    Nanos next_sample_{0};       // when the next byte is taken
    Nanos halted_left_{0};       // time to the next byte when halted
    uint32_t block_left_ = 0;    // bytes until the block's interrupt
    bool irq_pending_ = false;   // raised and not yet acknowledged at +0Eh
    Nanos irq_raised_at_{0};     // the time of the sample that raised it
    unsigned irqs_raised_ = 0, irqs_lost_ = 0, resets_ = 0;
    uint64_t samples_played_ = 0;
    std::vector<uint8_t> audio_;  // played and not yet handed to the front end
    Nanos audio_start_{0};
    Nanos audio_period_{0};

    std::array<uint8_t, 256> mixer_{};
    uint8_t mixer_index_ = 0;
};

}  // namespace pc
