#include "input/keyboard.h"

#include "core/state.h"

namespace twl {

void keyboard_release() {
    State& s = state();
    if (s.keyboard_installed != 1) return;
    pc::Machine& m = machine();
    m.dos().set_vector(0x09, {s.prev_keyboard_seg, s.prev_keyboard_off});
    m.memory().write8(pc::kBiosDataSeg, pc::kBdaKeyFlags, s.saved_lock_flags);
    s.keyboard_installed = 0;
}

}  // namespace twl
