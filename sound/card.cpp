// The card: install, remove, rate and master volume.
#include <tarnwell/sound.h>

#include "sound/card.h"

#include <cmath>
#include <cstddef>

#include "core/state.h"
#include "pc/machine.h"
#include "sound/mixer.h"

namespace twl {

namespace {

// How long the library waits on the DSP: this many status reads.
constexpr unsigned kDspWait = 65535;

// Page, address and count register ports of DMA channels 0..3.
constexpr uint16_t kDmaPorts[4][3] = {{0x87, 0x00, 0x01}, {0x83, 0x02, 0x03}, {0x81, 0x04, 0x05}, {0x82, 0x06, 0x07}};

uint16_t port(uint16_t offset) { return uint16_t(state().sb_base + offset); }

void program_dma(uint8_t channel) {
    const State& s = state();
    pc::Machine& m = machine();
    uint32_t linear = dma_buffer_linear();
    m.out(0x0A, uint8_t(channel + 4));   // mask the channel
    m.out(0x0C, 0);                      // clear the byte flip-flop
    m.out(0x0B, uint8_t(0x58 + channel));  // single, auto-initialise, memory to device, increment
    m.out(s.dma_page_port, uint8_t(linear >> 16));
    m.out(s.dma_addr_port, uint8_t(linear));
    m.out(s.dma_addr_port, uint8_t(linear >> 8));
    m.out(s.dma_count_port, 0xFF);       // 256 bytes: count 255
    m.out(s.dma_count_port, 0x00);
    m.out(0x0A, channel);                // unmask
}

}  // namespace

void dsp_write(uint8_t byte) {
    pc::Machine& m = machine();
    for (unsigned i = 0; i < kDspWait; ++i)
        if (!(m.in(port(0x0C)) & 0x80)) break;
    m.out(port(0x0C), byte);
}

uint8_t dsp_read() {
    pc::Machine& m = machine();
    for (unsigned i = 0; i < kDspWait; ++i)
        if (m.in(port(0x0E)) & 0x80) break;
    return m.in(port(0x0A));
}

uint8_t dsp_reset() {
    pc::Machine& m = machine();
    m.out(port(6), 1);
    for (int i = 0; i < 4; ++i) m.in(port(6));  // a few microseconds
    m.out(port(6), 0);
    return dsp_read();
}

uint32_t dma_buffer_linear() {
    uint32_t space = uint32_t(pc::Dos::kDataSeg) * 16 + kStateOff + offsetof(State, dma_space);
    return space + dma_buffer_offset(space);
}

uint8_t* dma_buffer() { return machine().memory().linear(dma_buffer_linear()); }

void sound_release() {
    State& s = state();
    if (s.sound_installed != 1) return;
    pc::Machine& m = machine();
    dsp_reset();
    m.out(0x21, uint8_t(m.in(0x21) | s.sb_irq_bit));
    m.cli();
    m.memory().set_vector(uint8_t(s.sb_irq + 8), {s.prev_sound_seg, s.prev_sound_off});
    m.sti();
    s.sound_installed = 0;
}

}  // namespace twl

using namespace twl;

int16_t TWLinstallsound(int16_t voices, int16_t base, int16_t irq, int16_t dma) {
    State& s = state();
    pc::Machine& m = machine();
    if (s.page_count == 0 || s.slot_count == 0) return 1;
    if (s.sound_installed == 1) return 0;

    // No voice is counted active from here on, so none stays busy: a voice
    // left playing by an earlier install would end uncounted.
    s.active_voices = 0;
    for (Voice& v : s.voices) v.slot = 0;
    s.sb_base = uint16_t(base);
    s.sb_irq = uint8_t(irq);
    s.sb_irq_bit = uint8_t(1u << (irq & 7));
    s.sb_irq_unmask = uint8_t(~s.sb_irq_bit);
    s.sb_dma = uint8_t(dma);
    if (dma < 0 || dma > 3) return 4;
    // Vectors IRQ + 8 past 0Fh are not the card's: never hook them.
    if (irq < 0 || irq > 7) return 6;
    s.dma_page_port = kDmaPorts[dma][0];
    s.dma_addr_port = kDmaPorts[dma][1];
    s.dma_count_port = kDmaPorts[dma][2];

    if (dsp_reset() != 0xAA) return 2;
    // Only the voice table's 32 entries are ever mixed.
    s.voice_count = uint16_t(voices > 32 ? 32 : voices < 0 ? 0 : voices);
    dsp_write(0xE1);  // version: major, minor
    uint8_t major = dsp_read();
    uint8_t minor = dsp_read();
    if ((major << 8 | minor) < 0x0200) return 3;
    dsp_write(0xD1);  // speaker on

    const uint8_t vector = uint8_t(irq + 8);
    m.register_code(kSoundHandler, [](pc::Regs&) { sound_interrupt(); });
    m.cli();
    pc::FarAddr prev = m.memory().vector(vector);
    s.prev_sound_seg = prev.seg;
    s.prev_sound_off = prev.off;
    m.memory().set_vector(vector, kSoundHandler);
    m.sti();
    m.out(0x21, uint8_t(m.in(0x21) & s.sb_irq_unmask));

    program_dma(uint8_t(dma));
    dsp_write(0x40);  // time constant
    dsp_write(s.time_constant);
    dsp_write(0x48);  // block size - 1: 256 bytes
    dsp_write(0xFF);
    dsp_write(0x00);
    dsp_write(0x1C);  // auto-initialised 8-bit output
    s.sound_installed = 1;
    return 0;
}

void TWLremovesound(void) { sound_release(); }

void TWLsetfrequency(int32_t rate) {
    if (rate > 22728) rate = 22728;
    if (rate < 4000) rate = 4000;
    uint8_t tc = uint8_t(std::lround(256.0 - 1'000'000.0 / double(rate)));
    dsp_write(0xD0);  // halt output
    dsp_write(0x40);
    dsp_write(tc);
    state().time_constant = tc;
    dsp_write(0xD4);  // continue output
}

void TWLsetvolume(int16_t volume) {
    pc::Machine& m = machine();
    m.out(port(4), 0x22);  // master volume register
    m.out(port(5), uint8_t((volume & 0x0F) * 0x11));
}
