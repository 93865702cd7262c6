// Sound files as bytes in memory, decoded to floating-point samples mixed
// down to one channel, and the change of rate between them.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include <tarnwell/kit/status.hpp>

namespace twl::kit {

struct DecodedSound {
    double rate = 0;
    std::vector<float> samples;  // mono, -1..1
};

// Decoders refuse (Status::too_large) before decoding a sound that would
// be more than `limit` samples long at `rate`.
struct Limit {
    double rate;
    size_t samples;
    bool exceeded(size_t frames, double from) const { return double(frames) * rate / from > double(samples) + 1; }
};

bool is_wav(std::span<const uint8_t> file);
bool is_ogg(std::span<const uint8_t> file);
Status decode_wav(std::span<const uint8_t> file, const Limit& limit, DecodedSound& out);
Status decode_ogg(std::span<const uint8_t> file, const Limit& limit, DecodedSound& out);

// The samples at another rate, band-limited; Status::unsupported where the
// resampler is not built in.
Status resample(const std::vector<float>& in, double from, double to, std::vector<float>& out);

}  // namespace twl::kit
