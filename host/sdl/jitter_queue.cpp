#include "host/sdl/jitter_queue.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace host {

namespace {
// Steering: an error of 2.5 ms is corrected at 0.5 % (nobody hears that as
// pitch), never faster. (The device's own clock is measured by the playout.)
constexpr double kErrorSeconds = 0.5;
constexpr double kMostSteer = 0.005;
constexpr double kFillSeconds = 0.2;  // smoothing of the measured fill
}  // namespace

JitterQueue::JitterQueue(int rate, Settings settings)
    : rate_(rate),
      s_(settings),
      ring_(2 * std::bit_ceil(size_t(settings.ceiling) * 2 + 1)),
      target_(settings.floor),
      decay_(std::exp(-1.0f / (0.001f * float(rate)))) {}

void JitterQueue::push(const float* frames, size_t count) {
    ended_ = false;
    const size_t mask = ring_.size() / 2 - 1;
    if (size_ + count > mask + 1) drop(size_ + count - (mask + 1));
    for (size_t i = 0; i < count; ++i) {
        const size_t at = (read_ + size_ + i) & mask;
        ring_[2 * at] = frames[2 * i], ring_[2 * at + 1] = frames[2 * i + 1];
    }
    size_ += count;
}

void JitterQueue::end_of_stream() {
    ended_ = true;
    // Already dry: what follows is the card's silence, not more of the stall.
    if (!playing_) stalled_ = false, dry_ = 0;
}

// The oldest frames go, and what follows is crossfaded in from what was
// playing.
void JitterQueue::drop(size_t count) {
    count = std::min(count, size_);
    read_ = (read_ + count) & (ring_.size() / 2 - 1);
    size_ -= count;
    from_[0] = last_[0], from_[1] = last_[1];
    fade_left_ = s_.fade;
}

void JitterQueue::steer(size_t count) {
    const double dt = double(count) / rate_;
    fill_ += (double(size_) - fill_) * std::min(1.0, dt / kFillSeconds);
    const double error = (fill_ - target_) / rate_ / kErrorSeconds;
    speed_ = 1.0 + std::clamp(error, -kMostSteer, kMostSteer);
    if (hold_ > 0)
        hold_ -= dt;
    else
        target_ = std::max(double(s_.floor), target_ - s_.shrink_per_second * dt);
}

void JitterQueue::pull(float* out, size_t count) {
    pulled_ += count;
    if (playing_) {
        steer(count);
        // A near miss: what this pull leaves is less than a fade. The host
        // held the machine up almost as long as the queue lasts; grow by what
        // was missing so that a longer hold-up of the same kind plays through.
        const size_t low = count + s_.fade;
        if (!ended_ && size_ >= count && size_ < low) target_ = std::min(double(s_.ceiling), target_ + double(low - size_));
    }
    if (size_ > 2 * size_t(s_.ceiling)) drop(size_ - size_t(target_));  // the device stood still: stale
    const size_t mask = ring_.size() / 2 - 1;
    for (size_t i = 0; i < count; ++i) {
        if (!playing_ && size_ >= size_t(target_) && size_ > 0) {
            playing_ = true;
            fill_ = double(size_);
            // What it ran dry for, and the floor's margin again; a gap
            // shorter than a fade barely showed, and grows it by a fade.
            const uint64_t margin = dry_ < s_.fade ? s_.fade : s_.floor;
            if (stalled_) {
                target_ = std::min(double(s_.ceiling), target_ + double(dry_ + margin));
                hold_ = s_.hold_seconds;
            }
            stalled_ = false;
            dry_ = 0;
            from_[0] = last_[0], from_[1] = last_[1];
            fade_left_ = s_.fade;
        }
        if (playing_ && size_ == 0) {
            playing_ = false;
            if (!ended_) ++underruns_, stalled_ = true;
        }
        if (!playing_) {
            // Dry: the last level decays to silence.
            for (int c = 0; c < 2; ++c) out[2 * i + c] = last_[c] *= decay_;
            if (stalled_) ++dry_, ++gap_frames_;
            continue;
        }
        for (int c = 0; c < 2; ++c) {
            float v = ring_[2 * read_ + size_t(c)];
            if (fade_left_) {
                const float g = float(fade_left_) / float(s_.fade);
                from_[c] *= decay_;
                v = from_[c] * g + v * (1 - g);
            }
            out[2 * i + c] = last_[c] = v;
        }
        if (fade_left_) --fade_left_;
        read_ = (read_ + 1) & mask;
        --size_;
    }
}

}  // namespace host
