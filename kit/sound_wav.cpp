// RIFF WAVE files: PCM of 8 (unsigned), 16, 24 and 32 bits, IEEE floating
// point of 32 and 64 bits, plain or in the extensible format, any channels.
#include <cstring>

#include "kit/bytes.h"
#include "kit/sound_formats.h"

namespace twl::kit {

namespace {

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

// Sample k of a frame as -1..1.
float sample(const uint8_t* p, uint16_t tag, uint16_t bits) {
    if (tag == kFloat) {
        if (bits == 32) {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        double d;
        std::memcpy(&d, p, 8);
        return float(d);
    }
    switch (bits) {
        case 8: return float(int(p[0]) - 128) / 128.0f;
        case 16: return float(int16_t(le16(p))) / 32768.0f;
        // The three bytes go into the top of a 32-bit word so that the shift down copies the sign:
        // FF FF FF becomes -1, not 16777215.
        case 24: return float(int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8) / 8388608.0f;
        // Only 32 bits get here, as decode_wav refuses other widths first.
        default: return float(double(int32_t(le32(p))) / 2147483648.0);
    }
}

}  // namespace

bool is_wav(std::span<const uint8_t> f) {
    return f.size() >= 12 && std::memcmp(f.data(), "RIFF", 4) == 0 && std::memcmp(f.data() + 8, "WAVE", 4) == 0;
}

// Walks the chunks up to the first data chunk, then checks the format before any frame is read.
// out is written only after the last check, so a refused file leaves it unchanged.
Status decode_wav(std::span<const uint8_t> f, const Limit& limit, DecodedSound& out) {
    if (!is_wav(f)) return Status::bad_format;
    uint16_t tag = 0, channels = 0, bits = 0, align = 0;
    uint32_t rate = 0;
    std::span<const uint8_t> data;
    bool have_format = false, have_data = false;
    for (size_t at = 12; at + 8 <= f.size() && !have_data;) {
        const uint8_t* id = &f[at];
        const size_t size = le32(&f[at + 4]), body = at + 8, room = f.size() - body;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (size < 16 || size > room) return Status::bad_format;
            tag = uint16_t(le16(&f[body])), channels = uint16_t(le16(&f[body + 2]));
            rate = le32(&f[body + 4]), align = uint16_t(le16(&f[body + 12])), bits = uint16_t(le16(&f[body + 14]));
            if (tag == kExtensible) {
                if (size < 40) return Status::bad_format;
                tag = uint16_t(le16(&f[body + 24]));  // the sub-format's first two bytes
            }
            have_format = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            data = f.subspan(body, std::min(size, room));  // a data size past the end: what the file has
            have_data = true;
        }
        // Chunks are padded to an even length: one at 12 with 5 bytes in its body is followed by
        // one at 26.
        at = body + size + (size & 1);
        // With a 32-bit size_t a huge size can wrap round; stopping here keeps the walk from going
        // back.
        if (at < body) break;
    }
    if (!have_format || !have_data) return Status::bad_format;
    if (tag != kPcm && tag != kFloat) return Status::unsupported;
    const bool known = tag == kPcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32) : (bits == 32 || bits == 64);
    if (!known) return Status::unsupported;
    // An align above the samples' own bytes is padding and allowed; one below would let the last
    // frame's channels read past the data. As channels and bits are nonzero, align is nonzero too,
    // which the division below needs.
    if (channels == 0 || rate == 0 || align < channels * (bits / 8)) return Status::bad_format;
    // A partial last frame is left out: 10 bytes at align 4 give 2 frames.
    const size_t frames = data.size() / align, step = bits / 8;
    if (limit.exceeded(frames, rate)) return Status::too_large;
    out.rate = rate;
    out.samples.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* frame = &data[i * align];
        float sum = 0;
        for (size_t c = 0; c < channels; ++c) sum += sample(frame + c * step, tag, bits);
        out.samples[i] = sum / float(channels);
    }
    return Status::ok;
}

}  // namespace twl::kit
