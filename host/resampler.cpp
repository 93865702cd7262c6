/*
 * Feeds samples through one single-channel libsamplerate stream whose state lasts across calls;
 * push and finish both end in process. step_ carries the step between calls, and zero means none
 * is set yet, which process and finish test. resample_runs takes a whole recording through it,
 * calling set_step before each push so that the rate changes at the run's edge, and finish once at
 * the end.
 */
#include "host/resampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace host {

Resampler::Resampler(Quality quality) {
    int error = 0;
    state_ = src_new(quality == Quality::kBest ? SRC_SINC_BEST_QUALITY : SRC_SINC_FASTEST, 1, &error);
    if (!state_) throw std::runtime_error(std::string("cannot resample: ") + src_strerror(error));
}

Resampler::~Resampler() { src_delete(state_); }

void Resampler::reset() {
    src_reset(state_);
    step_ = 0;
}

void Resampler::set_step(double step) {
    src_set_ratio(state_, 1.0 / step);
    step_ = step;
}

void Resampler::push(const uint8_t* in, size_t count, double step, std::vector<float>& out) {
    in_.resize(count);
    // Bytes 0, 128 and 255 become -1, 0 and 0.9921875.
    for (size_t i = 0; i < count; ++i) in_[i] = float(int(in[i]) - 128) / 128.0f;
    process(in_.data(), count, step, false, out);
}

void Resampler::finish(std::vector<float>& out) {
    if (step_ > 0) process(nullptr, 0, step_, true, out);
}

void Resampler::process(const float* in, size_t count, double step, bool last, std::vector<float>& out) {
    // The first step is taken as it is; later ones glide from the one before.
    if (step_ == 0) src_set_ratio(state_, 1.0 / step);
    step_ = step;
    SRC_DATA d{};
    d.data_in = in;
    d.input_frames = long(count);
    d.end_of_input = last;
    d.src_ratio = 1.0 / step;
    for (;;) {
        const size_t at = out.size();
        // Space for the expected output plus a margin: 512 inputs at step 0.25 get 2048 + 64. What
        // goes unused is cut off after the call.
        const size_t room = size_t(double(d.input_frames) / step) + 64;
        out.resize(at + room);
        d.data_out = out.data() + at;
        d.output_frames = long(room);
        if (int error = src_process(state_, &d)) throw std::runtime_error(std::string("cannot resample: ") + src_strerror(error));
        out.resize(at + size_t(d.output_frames_gen));
        d.data_in += d.input_frames_used;
        d.input_frames -= d.input_frames_used;
        // Done when all input is taken and the output had room to spare.
        if (d.input_frames == 0 && (!last || d.output_frames_gen == 0) && d.output_frames_gen < d.output_frames) break;
    }
}

std::vector<uint8_t> resample_runs(const std::vector<uint8_t>& samples, const std::vector<RateRun>& runs, uint32_t rate_hz) {
    Resampler resampler(Resampler::Quality::kBest);
    std::vector<float> out;
    for (size_t i = 0; i < runs.size(); ++i) {
        // Runs must be in ascending order of start, or the length passed to push wraps around.
        const size_t end = i + 1 < runs.size() ? runs[i + 1].start : samples.size();
        // A period of 100000 ns is 10000 Hz, which for a rate_hz of 40000 makes the step 0.25.
        const double in_hz = 1e9 / double(runs[i].period.count());
        resampler.set_step(in_hz / rate_hz);
        resampler.push(samples.data() + runs[i].start, end - runs[i].start, in_hz / rate_hz, out);
    }
    resampler.finish(out);
    std::vector<uint8_t> bytes(out.size());
    // The filter can overshoot, and even 1.0 maps to 256, so values are clamped before narrowing.
    std::transform(out.begin(), out.end(), bytes.begin(),
                   [](float v) { return uint8_t(std::clamp(std::lround(128.0f + 128.0f * v), 0L, 255L)); });
    return bytes;
}

}  // namespace host
