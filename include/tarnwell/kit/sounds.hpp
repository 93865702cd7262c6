// Sounds in any common format into sound slots: RIFF WAVE files of any bit
// depth (8, 16, 24 or 32 bits, whole numbers or floating point), any number
// of channels and any rate, and Ogg Vorbis files, turned into the card's
// 8-bit unsigned mono at the rate it plays now, through a real resampler
// (libsamplerate's band-limited sinc converter), the sound's end the slot's end.
//
//   TWLinit(4, 8);
//   twl::TWLinstallsound(8, -1, -1, -1);
//   TWLsetfrequency(22050);                  // first: sounds are made for this rate
//   if (twl::load_sound(1, "LASER.WAV") == twl::Status::ok) TWLplaysound(1, 1, 0);
//
// Channels are mixed to one by their mean. A slot holds 65,536 samples, about
// 6 seconds at 11,025 Hz and 3 at 22,050: a longer sound is refused with
// Status::too_large and the slot is left as it was. Compressed WAV kinds
// (ADPCM and the like) are Status::unsupported, a file of neither format
// bad_format, a slot above the slot count of TWLinit no_room. In a browser
// build made without the resampler's source, sounds at another rate than
// the card's are Status::unsupported (see the README).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <tarnwell/kit/status.hpp>

namespace twl {

// The rate the card plays at now, in Hz: 1,000,000 / (256 - the time
// constant TWLsetfrequency set), 10,989 Hz at first; 0 with no program
// running.
double playback_rate();

// The sound file into slot `slot` (1 to the slot count), made for the
// current playback rate.
Status load_sound(int slot, std::string_view name);

// The sound file as 8-bit unsigned mono samples at `rate` Hz (4,000 to
// 48,000), up to 16,777,216 samples (Status::too_large past that); touches
// no slot.
Status convert_sound(std::string_view name, double rate, std::vector<uint8_t>& out);

}  // namespace twl
