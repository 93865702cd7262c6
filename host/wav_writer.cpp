/*
 * Fills in a fixed header template with the sizes and rate, then writes it and the samples to one
 * stream. Failure to open, write or close gives false.
 */
#include "host/wav_writer.h"

#include <cstdio>

#include "host/output_file.h"

namespace host {

namespace {
// Lowest byte first, as RIFF requires: 8000 (0x1F40) becomes 40 1F 00 00.
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> 8 * i);
}
}  // namespace

bool write_wav(const std::string& path, const uint8_t* samples, size_t count, uint32_t rate_hz) {
    // The RIFF size field holds 36 + count in 32 bits, so a larger count would wrap.
    if (count > 0xFFFFFFFFu - 36) return false;
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                     16, 0, 0, 0,  // format chunk size
                     1, 0,         // PCM
                     1, 0,         // mono
                     0, 0, 0, 0, 0, 0, 0, 0,
                     1, 0,         // block alignment: one byte
                     8, 0,         // bits per sample
                     'd', 'a', 't', 'a', 0, 0, 0, 0};
    put32(h + 4, uint32_t(36 + count));
    put32(h + 24, rate_hz);
    put32(h + 28, rate_hz);  // bytes per second
    put32(h + 40, uint32_t(count));
    std::FILE* f = output_stream(open_output(path));
    if (!f) return false;
    bool ok = std::fwrite(h, 1, sizeof h, f) == sizeof h && (count == 0 || std::fwrite(samples, 1, count, f) == count);
    // Closing comes first in the expression so that it also happens after a short write.
    return close_output(f) && ok;
}

}  // namespace host
