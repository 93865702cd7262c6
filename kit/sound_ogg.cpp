// Ogg Vorbis files, decoded by Debian's stb_vorbis (libstb-dev, compiled in
// by stb_vorbis.cpp).
#include <cstdlib>
#include <cstring>

#include "kit/sound_formats.h"

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>

namespace twl::kit {

bool is_ogg(std::span<const uint8_t> f) { return f.size() >= 4 && std::memcmp(f.data(), "OggS", 4) == 0; }

Status decode_ogg(std::span<const uint8_t> f, const Limit& limit, DecodedSound& out) {
    if (!is_ogg(f) || f.size() > 0x7FFFFFFF) return Status::bad_format;
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_memory(f.data(), int(f.size()), &error, nullptr);
    if (!v) return Status::bad_format;
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    const unsigned length = stb_vorbis_stream_length_in_samples(v);
    stb_vorbis_close(v);
    if (info.sample_rate == 0 || limit.exceeded(length, info.sample_rate)) return info.sample_rate ? Status::too_large : Status::bad_format;
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    const int frames = stb_vorbis_decode_memory(f.data(), int(f.size()), &channels, &rate, &pcm);
    if (frames < 0 || channels < 1 || rate < 1) {
        std::free(pcm);
        return Status::bad_format;
    }
    out.rate = rate;
    out.samples.resize(size_t(frames));
    for (size_t i = 0; i < size_t(frames); ++i) {
        int sum = 0;
        for (size_t c = 0; c < size_t(channels); ++c) sum += pcm[i * size_t(channels) + c];
        out.samples[i] = float(sum) / (32768.0f * float(channels));
    }
    std::free(pcm);
    return Status::ok;
}

}  // namespace twl::kit
