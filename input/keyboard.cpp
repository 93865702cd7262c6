// The library's keyboard interrupt handler and the key-state table.
#include "input/keyboard.h"

#include <tarnwell/input.h>

#include <cstring>

#include "core/state.h"
#include "input/watchers.h"
#include "pc/machine.h"

namespace twl {

namespace {

constexpr uint8_t kLeftShift = 0x2A, kRightShift = 0x36;

// Guards the table lookups in the public calls: a negative scan code or one above 127 fails here.
bool valid_scan(int16_t scan) { return scan >= 0 && scan < 128; }

// Interrupt 9: one byte from the keyboard controller into the table.
void on_keyboard_irq(pc::Regs&) {
    pc::Machine& m = machine();
    uint8_t byte = m.in(0x60);
    // Bit 7: a release of the key (byte AND 7Fh); otherwise a press.
    state().key_state[byte & 0x7F] = (byte & 0x80) ? 0 : 1;
    watch_key_byte(byte);
    m.out(0x61, uint8_t(m.in(0x61) | 0x80));  // acknowledge to the keyboard
    // Without this the interrupt controller would hold back further keyboard interrupts, and the
    // loops waiting on key_state would never see a change.
    m.out(0x20, 0x20);                          // non-specific end of interrupt
}

// Lets the handler run until the entry is no longer 1.
void wait_released(uint8_t scan) {
    pc::Machine& m = machine();
    while (state().key_state[scan] == 1) m.idle();
}

}  // namespace

// Leaves key_state as it is; TWLremovekeyboard clears it afterwards. A repeated call returns early
// because keyboard_installed is then 0.
void keyboard_release() {
    State& s = state();
    if (s.keyboard_installed != 1) return;
    pc::Machine& m = machine();
    m.dos().set_vector(0x09, {s.prev_keyboard_seg, s.prev_keyboard_off});
    m.memory().write8(pc::kBiosDataSeg, pc::kBdaKeyFlags, s.saved_lock_flags);
    s.keyboard_installed = 0;
}

}  // namespace twl

using namespace twl;

void TWLinstallkeyboard(void) {
    State& s = state();
    // A second install would save this handler as the previous vector, and removal would then
    // restore it instead of the original.
    if (s.keyboard_installed == 1) return;
    pc::Machine& m = machine();
    // The mask 70h keeps the Scroll, Num and Caps Lock bits, so the restore writes the Shift, Ctrl
    // and Alt bits back as not held.
    s.saved_lock_flags = uint8_t(m.memory().read8(pc::kBiosDataSeg, pc::kBdaKeyFlags) & 0x70);
    pc::FarAddr prev = m.dos().get_vector(0x09);
    s.prev_keyboard_seg = prev.seg;
    s.prev_keyboard_off = prev.off;
    m.register_code(kKeyboardHandler, on_keyboard_irq);
    m.dos().set_vector(0x09, kKeyboardHandler);
    s.keyboard_installed = 1;
}

void TWLremovekeyboard(void) {
    State& s = state();
    if (s.keyboard_installed != 1) return;
    keyboard_release();
    // With the handler unhooked no release arrives, so a key still held would otherwise read as
    // pressed.
    std::memset(s.key_state, 0, sizeof s.key_state);
}

int16_t TWLkey(int16_t scan) {
    if (!valid_scan(scan)) return 0;
    return state().key_state[scan] == 1 ? -1 : 0;
}

// Returns once the key is released; a key already down counts. With 1Eh and 30h both held, the
// scan finds 1Eh first.
int16_t TWLwaitkey(void) {
    if (state().keyboard_installed != 1) return -1;
    pc::Machine& m = machine();
    for (;;) {
        for (uint8_t scan = 0; scan < 128; ++scan)
            if (state().key_state[scan] == 1) {
                wait_released(scan);
                return scan;
            }
        m.idle();
    }
}

void TWLwaitforkey(int16_t scan) {
    // Without the handler nothing would set the entry, and the loop below would not end.
    if (state().keyboard_installed != 1 || !valid_scan(scan)) return;
    pc::Machine& m = machine();
    while (state().key_state[scan] != 1) m.idle();
    wait_released(uint8_t(scan));
}

int16_t TWLasc(int16_t scan, int16_t shift) {
    if (!valid_scan(scan)) return 0;
    const State& s = state();
    return shift != 0 ? s.scan_shifted[scan] : s.scan_plain[scan];
}

// Needs room for two bytes; with no key down, text becomes the empty string.
void TWLinkey(char* text) {
    const State& s = state();
    uint8_t code = 0;
    for (uint8_t scan = 0; scan < 128; ++scan) {
        if (scan == kLeftShift || scan == kRightShift || s.key_state[scan] != 1) continue;
        // Shift is sampled before the wait, so letting go of it first does not change the
        // character.
        const bool shifted = s.key_state[kLeftShift] == 1 || s.key_state[kRightShift] == 1;
        wait_released(scan);
        code = shifted ? s.scan_shifted[scan] : s.scan_plain[scan];
        break;
    }
    text[0] = char(code);
    text[1] = 0;
}
