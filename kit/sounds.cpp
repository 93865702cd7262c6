// Sounds in any common format: decoded, mixed to one channel, resampled to
// the playback rate and put into a slot as 8-bit unsigned samples.
#include <tarnwell/kit/sounds.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/resolver.h"
#include "core/state.h"
#include "kit/dos_io.h"
#include "kit/sound_formats.h"
#include "pc/machine.h"

namespace twl {

namespace {

constexpr size_t kSlotBytes = 65536;
constexpr size_t kMostConverted = size_t(1) << 24;  // samples convert_sound gives at most

Status convert(std::string_view name, double rate, size_t limit, std::vector<uint8_t>& out) {
    out.clear();
    if (!(rate >= 4000 && rate <= 48000)) return Status::bad_argument;
    std::vector<uint8_t> file;
    if (Status s = kit::guarded([&] { return kit::read_whole(name, file); }); s != Status::ok) return s;
    kit::DecodedSound sound;
    const kit::Limit most{rate, limit};
    Status s = kit::is_wav(file)   ? kit::decode_wav(file, most, sound)
               : kit::is_ogg(file) ? kit::decode_ogg(file, most, sound)
                                   : Status::bad_format;
    if (s != Status::ok) return s;
    std::vector<float> at_rate;
    if (Status r = kit::resample(sound.samples, sound.rate, rate, at_rate); r != Status::ok) return r;
    if (at_rate.size() > limit) return Status::too_large;
    out.resize(at_rate.size());
    std::transform(at_rate.begin(), at_rate.end(), out.begin(),
                   [](float x) { return uint8_t(std::clamp(std::lround(x * 128.0f), -128L, 127L) + 128); });
    return Status::ok;
}

}  // namespace

double playback_rate() { return program_running() ? 1'000'000.0 / double(256 - state().time_constant) : 0.0; }

Status convert_sound(std::string_view name, double rate, std::vector<uint8_t>& out) {
    return convert(name, rate, kMostConverted, out);
}

Status load_sound(int slot, std::string_view name) {
    if (!program_running()) return Status::no_program;
    State& s = state();
    if (s.page_count == 0 || slot < 1 || slot > s.slot_count) return Status::no_room;
    std::vector<uint8_t> samples;
    if (Status r = convert(name, playback_rate(), kSlotBytes, samples); r != Status::ok) return r;
    // As TWLloadsound leaves a slot: silence (80h) behind the samples, the
    // end at the last sample.
    map_window(uint16_t(s.first_sound_page + 4 * (slot - 1)));
    uint8_t* to = machine().memory().span(s.window_seg, 0, 0x10000);
    std::memset(to, 0x80, kSlotBytes);
    if (!samples.empty()) std::memcpy(to, samples.data(), samples.size());
    s.sound_end[slot] = int32_t(samples.size()) - 1;
    return Status::ok;
}

}  // namespace twl
