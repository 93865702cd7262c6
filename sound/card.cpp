#include "sound/card.h"

#include "core/state.h"

namespace twl {

void dsp_reset() {
    State& s = state();
    pc::Machine& m = machine();
    uint16_t reset = uint16_t(s.sb_base + 6);
    m.out(reset, 1);
    for (int i = 0; i < 4; ++i) m.in(reset);
    m.out(reset, 0);
    // Wait for the ready byte: data available in bit 7 of base + 0Eh, at most 65,535 reads.
    for (unsigned i = 0; i < 65535; ++i)
        if (m.in(uint16_t(s.sb_base + 0x0E)) & 0x80) break;
    m.in(uint16_t(s.sb_base + 0x0A));
}

void sound_release() {
    State& s = state();
    if (s.sound_installed != 1) return;
    pc::Machine& m = machine();
    dsp_reset();
    m.out(0x21, uint8_t(m.in(0x21) | s.sb_irq_bit));
    m.cli();
    pc::FarAddr prev{s.prev_sound_seg, s.prev_sound_off};
    m.memory().set_vector(uint8_t(s.sb_irq + 8), prev);
    m.sti();
    s.sound_installed = 0;
}

}  // namespace twl
