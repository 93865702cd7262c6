/*
 * Interpolates 8-bit samples to floats at another rate, and turns a volume nibble into a gain.
 */
#include "host/resampler.h"

#include <cmath>

namespace host {

void Resampler::push(const uint8_t* in, size_t count, double step, std::vector<float>& out) {
    for (size_t i = 0; i < count; ++i) {
        const float next = float(int(in[i]) - 128) / 128.0f;
        // With step 0.5 an input sample gives two outputs, at 0 and 0.5 of the way from last_ to
        // next.
        for (; frac_ < 1.0; frac_ += step) out.push_back(last_ + (next - last_) * float(frac_));
        frac_ -= 1.0;
        last_ = next;
    }
}

float master_gain(int nibble) {
    nibble &= 15;
    return nibble == 0 ? 0.0f : std::pow(10.0f, -2.0f * float(15 - nibble) / 20.0f);
}

}  // namespace host
