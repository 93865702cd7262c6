// The card's output on its way to an audio device: resampled to the
// device's rate, the mixer's master volume applied per side, and held in a
// jitter queue from which the device takes its frames. No device of its own:
// the window's SDL audio drives it, and tests drive it on virtual time.
#pragma once
#include <cstdint>
#include <vector>

#include "host/resampler.h"
#include "host/sdl/jitter_queue.h"
#include "pc/frontend.h"

namespace host {

class Playout {
public:
    // A device playing `rate` frames a second, `device_frames` at a time.
    Playout(int rate, uint32_t device_frames);

    // The machine's side: a block the card played; the card stopped.
    void play(const pc::AudioBlock& block);
    void card_stopped();
    // The device's side, taking frames at `seconds` on its clock: how many
    // it takes a second is measured, so that the resampler makes as many
    // (a device's clock is never quite its nominal rate; SDL's disk driver,
    // which sleeps between buffers, runs some per cent slow).
    void pull(float* out, size_t frames, double seconds);

    int rate() const { return rate_; }
    double measured_rate() const { return measured_; }
    bool streaming() const { return streaming_; }
    const JitterQueue& queue() const { return queue_; }

    // The least fill kept: one device buffer, the card's 1 ms chunk, and
    // 3 ms to spare for an idle host's hold-ups (2 ms ran dry far more
    // often on a busy one).
    static uint32_t floor_frames(int rate, uint32_t device_frames) { return device_frames + uint32_t(rate) * 4 / 1000; }

private:
    void queue(float left, float right);

    int rate_;
    double measured_;           // frames the device takes a second
    struct Mark {
        bool set = false;
        double seconds = 0;
        uint64_t pulled = 0;  // frames taken by then
    };
    double began_ = -1;         // when the device first took frames (-1: not yet)
    Mark from_, half_;          // where the measure starts; where the next one will
    Resampler resampler_;
    JitterQueue queue_;
    std::vector<float> mono_, stereo_;
    bool streaming_ = false;
    pc::Nanos next_{0};  // when the block after the last one would start
    pc::Nanos period_{0};
    float left_ = 1, right_ = 1;
};

}  // namespace host
