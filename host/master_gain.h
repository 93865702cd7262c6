// The mixer's master volume as a gain.
#pragma once
#include <cmath>

namespace host {

// Gain of a master-volume nibble 0..15: 15 is 1, each step down 2 dB less,
// 0 silent.
inline float master_gain(int nibble) {
    nibble &= 15;
    return nibble == 0 ? 0.0f : std::pow(10.0f, -2.0f * float(15 - nibble) / 20.0f);
}

}  // namespace host
