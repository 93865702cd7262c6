// The sound card: reset, interrupt hook and release.
#pragma once
#include <cstdint>

namespace twl {

// Resets the DSP (write 1 then 0 to base + 6, four reads between).
void dsp_reset();
// Stops output and unhooks the card's interrupt, if output runs.
void sound_release();

}  // namespace twl
