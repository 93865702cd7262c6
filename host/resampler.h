// The card's 8-bit samples at its rate turned into float samples at another
// rate (the audio device's, a WAV file's) through a band-limited sinc filter
// (libsamplerate), with a step that may change from one call to the next to
// follow the device's clock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/clock.h"

struct SRC_STATE_tag;

namespace host {

class Resampler {
public:
    enum class Quality {
        kLowLatency,  // images 97 dB down, 80 % of the band kept, 2 ms delay at 11 kHz
        kBest,        // images 145 dB down, 97 % of the band kept, for files
    };
    explicit Resampler(Quality quality = Quality::kLowLatency);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Appends to `out` the output samples (-1..1) for `count` more input
    // bytes (80h is 0), `step` input samples per output sample. The filter
    // holds back the last few input samples until more come (or finish()),
    // so consecutive calls join without a seam; a new step glides in over
    // the call (the first is taken at once).
    void push(const uint8_t* in, size_t count, double step, std::vector<float>& out);
    // A new step from the next input sample on, without a glide: the input's
    // rate changed.
    void set_step(double step);
    // Appends what the filter still holds: the input has ended.
    void finish(std::vector<float>& out);
    // Starts again from silence.
    void reset();

private:
    void process(const float* in, size_t count, double step, bool last, std::vector<float>& out);

    SRC_STATE_tag* state_ = nullptr;
    std::vector<float> in_;
    double step_ = 0;  // the step of the last call; 0 before any
};

// A stretch of the card's output played at one sample period: from byte
// `start` to the next stretch's start.
struct RateRun {
    size_t start;
    pc::Nanos period;
};
// `samples`, played in the stretches `runs`, all at `rate_hz`: each stretch
// resampled to it as one stream, 8-bit unsigned again.
std::vector<uint8_t> resample_runs(const std::vector<uint8_t>& samples, const std::vector<RateRun>& runs, uint32_t rate_hz);

}  // namespace host
