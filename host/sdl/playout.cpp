#include "host/sdl/playout.h"

#include "host/master_gain.h"

#include <algorithm>

namespace host {

namespace {
// The device's rate is measured over the frames it took since a start
// point: from 50 ms after it began (its first buffers may come in a burst),
// believed once that spans 0.1 s, then over a span growing to 4 s, which then
// starts again from 2 s back so that it follows a clock that wanders. It is
// believed within 3 % of the nominal rate.
constexpr double kSettle = 0.05, kFirstMeasure = 0.1, kHalfSpan = 2.0;
constexpr double kMostOff = 0.03;
}  // namespace

Playout::Playout(int rate, uint32_t device_frames)
    : rate_(rate),
      measured_(rate),
      queue_(rate, {.floor = floor_frames(rate, device_frames),
                    .ceiling = uint32_t(rate) / 4,       // 250 ms
                    .fade = uint32_t(rate) / 500,         // 2 ms
                    .shrink_per_second = rate / 2000.0,  // 0.5 ms a second
                    .hold_seconds = 10}) {}

void Playout::play(const pc::AudioBlock& block) {
    if (block.count == 0 || block.period.count() <= 0) return;
    // A block that does not follow on from the last (the card paused and
    // resumed) starts a new stream.
    const bool follows = streaming_ && (block.time - next_) * 2 < block.period && (next_ - block.time) * 2 < block.period;
    if (streaming_ && !follows) card_stopped();
    streaming_ = true;
    next_ = block.time + block.period * int64_t(block.count);
    left_ = master_gain(block.master_volume >> 4), right_ = master_gain(block.master_volume);
    const double out_per_in = measured_ * 1e-9 * double(block.period.count());
    const double step = queue_.speed() / out_per_in;
    if (block.period != period_) resampler_.set_step(step);  // the card's rate changed
    period_ = block.period;
    resampler_.push(block.samples, block.count, step, mono_);
    queue(left_, right_);
}

void Playout::pull(float* out, size_t frames, double seconds) {
    queue_.pull(out, frames);
    const uint64_t pulled = queue_.pulled();
    if (began_ < 0) began_ = seconds;
    if (seconds - began_ < kSettle) return;
    if (!from_.set) {
        from_ = {true, seconds, pulled};
        return;
    }
    const double span = seconds - from_.seconds;
    if (span >= kFirstMeasure)
        measured_ = std::clamp(double(pulled - from_.pulled) / span, rate_ * (1 - kMostOff), rate_ * (1 + kMostOff));
    if (!half_.set && span >= kHalfSpan) half_ = {true, seconds, pulled};
    if (span >= 2 * kHalfSpan) from_ = half_, half_ = {};
}

void Playout::card_stopped() {
    if (!streaming_) return;
    streaming_ = false;
    resampler_.finish(mono_);
    resampler_.reset();
    queue(left_, right_);
    queue_.end_of_stream();
}

void Playout::queue(float left, float right) {
    stereo_.resize(mono_.size() * 2);
    for (size_t i = 0; i < mono_.size(); ++i) stereo_[2 * i] = mono_[i] * left, stereo_[2 * i + 1] = mono_[i] * right;
    queue_.push(stereo_.data(), mono_.size());
    mono_.clear();
}

}  // namespace host
