// Writing sound as WAV files: RIFF WAVE, PCM, mono, 8-bit unsigned.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/clock.h"

namespace host {

// The 44-byte header and the samples; false on any failure.
bool write_wav(const std::string& path, const uint8_t* samples, size_t count, uint32_t rate_hz);

// Samples per second of a card playing one sample per `period`, rounded.
inline uint32_t rate_of(pc::Nanos period) {
    return period.count() > 0 ? uint32_t((1'000'000'000 + period.count() / 2) / period.count()) : 0;
}

}  // namespace host
