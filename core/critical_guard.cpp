/*
 * Points INT 24h at a handler that answers Fail in AL, and later restores the vector it replaced.
 */
#include "core/critical_guard.h"

#include "core/state.h"
#include "pc/machine.h"

namespace twl {

void install_critical_guard() {
    pc::Machine& m = machine();
    m.register_code(kCriticalHandler, [](pc::Regs& r) { r.set_al(pc::kFail); });
    State& s = state();
    // Read before the new vector is set; otherwise the guard would save its own address.
    pc::FarAddr prev = m.dos().get_vector(0x24);
    s.prev_critical_seg = prev.seg;
    s.prev_critical_off = prev.off;
    m.dos().set_vector(0x24, kCriticalHandler);
}

void remove_critical_guard() {
    State& s = state();
    machine().dos().set_vector(0x24, {s.prev_critical_seg, s.prev_critical_off});
}

}  // namespace twl
