// Voices: start, stop, volume, and pausing the card's output.
#include <tarnwell/sound.h>

#include "core/state.h"
#include "pc/machine.h"
#include "sound/card.h"

namespace twl {
namespace {
// A voice of the table, or nullptr.
Voice* voice_entry(int16_t voice) { return voice >= 1 && voice <= 32 ? &state().voices[voice] : nullptr; }
}  // namespace
}  // namespace twl

using namespace twl;

void TWLplaysound(int16_t slot, int16_t voice, int16_t loop) {
    State& s = state();
    if (s.sound_installed != 1 || slot < 1 || slot > s.slot_count || voice > int16_t(s.voice_count)) return;
    Voice* v = voice_entry(voice);
    if (!v) return;
    pc::Machine& m = machine();
    m.cli();  // the handler never sees a half-set voice
    if (v->slot == 0) ++s.active_voices;
    v->slot = uint16_t(slot);
    v->loop = uint16_t(loop);
    v->position = 0;
    m.sti();
}

int16_t TWLvoicebusy(int16_t voice) {
    const Voice* v = voice_entry(voice);
    return v && v->slot != 0 ? TWL_TRUE : TWL_FALSE;
}

void TWLstopvoice(int16_t voice) {
    Voice* v = voice_entry(voice);
    if (!v) return;
    pc::Machine& m = machine();
    m.cli();
    if (v->slot != 0) {
        --state().active_voices;
        v->slot = 0;
    }
    m.sti();
}

void TWLsetvoicevol(int16_t voice, int16_t volume) {
    if (Voice* v = voice_entry(voice)) v->volume = uint16_t(volume & 0x1F);
}

void TWLpausesound(void) {
    State& s = state();
    if (s.sound_paused == 1) return;
    dsp_write(0xD0);  // halt output
    s.sound_paused = 1;
}

void TWLresumesound(void) {
    State& s = state();
    if (s.sound_paused == 0) return;
    dsp_write(0xD4);  // continue output
    s.sound_paused = 0;
}
