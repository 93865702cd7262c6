// Start-up and shutdown: the routines that set up and release every
// subsystem, above all of them.
#include <tarnwell/core.h>

#include <cstdint>
#include <cstring>

#include "core/state.h"
#include "core/resolver.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "pc/machine.h"
#include "sound/card.h"
#include "text/font.h"

namespace twl {

namespace {

// Processor test: bits 12-14 of FLAGS can be set only from the 386 on; an
// 8086/8088 reads all of 12-15 as set, whatever was written.
bool is_386_or_later() {
    pc::Cpu& cpu = machine().cpu();
    uint16_t original = cpu.load_flags(0x0202);
    uint16_t readback = cpu.load_flags(uint16_t(original | 0x7000));
    cpu.load_flags(original);
    if ((readback & 0xF000) == 0xF000) return false;
    return (readback & 0x7000) != 0;
}

// The manager test: the device name at offset 10 of the segment in vector
// 67h, read within the machine's 1 MiB as the processor addresses it.
bool manager_installed() {
    pc::Memory& mem = machine().memory();
    uint16_t seg = mem.vector(0x67).seg;
    const char* name = state().manager_signature;
    for (uint16_t i = 0; i < 8; ++i)
        if (mem.read8(seg, uint16_t(10 + i)) != uint8_t(name[i])) return false;
    return true;
}

void fill_block(uint16_t block, uint8_t value) {
    map_window(uint16_t(4 * (block - 1)));
    std::memset(machine().memory().span(state().window_seg, 0, 0x10000), value, 0x10000);
}

}  // namespace

}  // namespace twl

using namespace twl;

int16_t TWLinit(int16_t layers, int16_t slots) {
    State& s = state();
    pc::Machine& m = machine();
    if (!is_386_or_later()) return 1;
    install_default_font(s);

    s.page_count = 0;
    s.first_sound_page = uint16_t(4 * layers);
    s.slot_count = uint8_t(slots);
    // Counted wide: a count past a positive 16-bit value (or below 0) is
    // memory no manager can give.
    const int32_t needed = 4 * (int32_t(layers) + int32_t(slots));
    if (needed != 0) {
        if (!manager_installed()) return 2;
        if (needed < 0 || needed > INT16_MAX || int16_t(m.ems().unallocated_pages().value) < needed) return 3;
        // A refused allocation leaves nothing to fill: report the memory as
        // not there.
        pc::EmsResult handle = m.ems().allocate(uint16_t(needed));
        if (handle.status != pc::kEmsOk) return 3;
        s.page_count = uint16_t(needed);
        s.page_handle = handle.value;
        s.window_seg = m.ems().page_frame().value;
        if (slots != 0)
            for (int b = layers + slots; b >= 1; --b) fill_block(uint16_t(b), 0x80);
        if (layers != 0) {
            for (int l = layers; l >= 1; --l) fill_block(uint16_t(l), 0);
            map_window(0);
        }
    }
    TWLcalibratejoy();
    mouse_attach();
    return 0;
}

void TWLclose(void) {
    State& s = state();
    keyboard_release();
    sound_release();
    if (s.page_count != 0) {
        machine().ems().release(s.page_handle);
        s.page_count = 0;
    }
    if (s.bmap_flag == 1) {
        machine().dos().free(s.bmap_seg);
        s.bmap_flag = 0;
    }
    mouse_release();
}

void TWLinitvga(void) {
    machine().bios().set_mode(0x13);
    if (state().mouse_found == 1) mouse_defaults();
}
