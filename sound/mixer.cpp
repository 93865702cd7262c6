#include "sound/mixer.h"

#include <algorithm>
#include <cstring>

#include "core/state.h"
#include "pc/machine.h"
#include "sound/card.h"

namespace twl {

namespace {

constexpr int kBlock = 256;

// Whole logical pages of a slot mapped into physical pages 0..3, leaving the
// window page record alone: the mapping is put back when the handler ends.
void map_slot(const State& s, uint16_t slot) {
    pc::Ems& ems = machine().ems();
    uint16_t first = uint16_t(s.first_sound_page + 4 * (slot - 1));
    for (uint8_t k = 0; k < 4; ++k) ems.map_page(k, uint16_t(first + k), s.page_handle);
}

void mix_voices(State& s) {
    pc::Memory& mem = machine().memory();
    for (int v = 1; v <= s.voice_count; ++v) {
        const Voice& voice = s.voices[v];
        if (voice.slot == 0) continue;
        map_slot(s, voice.slot);
        mix_voice(s.mix_accumulator, mem.span(s.window_seg, voice.position, kBlock), s.volume_columns[voice.volume & 31]);
    }
}

// The end rule: a sound has ended once the block just mixed started past its
// end, or was the slot's last block.
void advance_voices(State& s) {
    for (int v = s.voice_count; v >= 1; --v) {
        Voice& voice = s.voices[v];
        if (voice.slot == 0) continue;
        if (voice.position == 0xFF00 || int32_t(voice.position) > s.sound_end[voice.slot]) {
            if (voice.loop != 0) {
                voice.position = 0;
            } else {
                voice.slot = 0;
                --s.active_voices;
            }
        } else {
            voice.position = uint16_t(voice.position + kBlock);
        }
    }
}

}  // namespace

void mix_voice(int16_t* __restrict acc, const uint8_t* __restrict samples, const int16_t* __restrict column) {
    for (int i = 0; i < kBlock; ++i) acc[i] = int16_t(acc[i] + column[samples[i]]);
}

void finish_block(const int16_t* acc, uint8_t* block) {
    for (int i = 0; i < kBlock; ++i) block[i] = uint8_t(std::clamp(acc[i] + 128, 0, 255));
}

void sound_interrupt() {
    State& s = state();
    pc::Machine& m = machine();
    m.in(uint16_t(s.sb_base + 0x0E));  // acknowledges the card's interrupt
    // First: the card is already playing the buffer again from its start.
    std::memcpy(dma_buffer(), s.next_block, kBlock);
    m.out(0x20, 0x20);  // end of interrupt
    m.ems().save_mapping(s.page_handle);
    std::memset(s.mix_accumulator, 0, sizeof s.mix_accumulator);
    if (s.active_voices != 0) {
        mix_voices(s);
        advance_voices(s);
    }
    finish_block(s.mix_accumulator, s.next_block);
    m.ems().restore_mapping(s.page_handle);
}

}  // namespace twl
