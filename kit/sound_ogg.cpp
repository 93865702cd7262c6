// Ogg Vorbis files, decoded by Debian's stb_vorbis (libstb-dev, compiled in
// by stb_vorbis.cpp).
#include <cstring>

#include "kit/sound_formats.h"

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb_vorbis.h>

namespace twl::kit {

bool is_ogg(std::span<const uint8_t> f) { return f.size() >= 4 && std::memcmp(f.data(), "OggS", 4) == 0; }

// Decoded a packet at a time, so that a file whose pages claim less than it
// holds is stopped at the limit instead of filling memory.
Status decode_ogg(std::span<const uint8_t> f, const Limit& limit, DecodedSound& out) {
    if (!is_ogg(f) || f.size() > 0x7FFFFFFF) return Status::bad_format;
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_memory(f.data(), int(f.size()), &error, nullptr);
    if (!v) return Status::bad_format;
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    Status s = info.sample_rate && info.channels > 0 ? Status::ok : Status::bad_format;
    out.rate = info.sample_rate;
    out.samples.clear();
    int channels = 0;
    float** pcm = nullptr;
    for (int n; s == Status::ok && (n = stb_vorbis_get_frame_float(v, &channels, &pcm)) > 0;) {
        if (limit.exceeded(out.samples.size() + size_t(n), out.rate)) {
            s = Status::too_large;
            break;
        }
        for (int i = 0; i < n; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += pcm[c][i];
            out.samples.push_back(sum / float(channels));
        }
    }
    stb_vorbis_close(v);
    if (s != Status::ok) out.samples.clear();
    return s;
}

}  // namespace twl::kit
