// The card's 8-bit samples at its rate turned into float samples at the
// audio device's rate, by linear interpolation, with a step that can be
// nudged to follow the device's clock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class Resampler {
public:
    // Appends to `out` the output samples (-1..1) for `count` more input
    // bytes (80h is 0), `step` input samples per output sample. The output
    // runs one input sample behind, so consecutive calls join without a seam.
    void push(const uint8_t* in, size_t count, double step, std::vector<float>& out);
    // Starts again from silence.
    void reset() { frac_ = 0, last_ = 0; }

private:
    double frac_ = 0;  // position between the last input sample and the next, 0..1
    float last_ = 0;
};

// Gain of a master-volume nibble 0..15: 15 is 1, each step down 2 dB less,
// 0 silent.
float master_gain(int nibble);

}  // namespace host
