#include "input/mouse.h"

#include <cstddef>

#include "core/state.h"

namespace twl {

namespace {

uint16_t data_offset(size_t field) { return uint16_t(kStateOff + field); }

// The event handler the driver calls: CX = x, DX = y, BX = buttons.
void on_mouse_event(pc::Regs& r) {
    State& s = state();
    s.mouse_x = int16_t(r.cx);
    s.mouse_y = int16_t(r.dx);
    s.mouse_buttons = uint8_t(r.bx);
}

}  // namespace

pc::Regs mouse_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t es) {
    pc::Regs r;
    r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx, r.es = es;
    pc::Machine& m = machine();
    m.service_call();
    m.interrupt(0x33, r);
    return r;
}

void mouse_attach() {
    if (mouse_call(0x0000).ax == 0) return;  // no driver
    machine().register_code(kMouseHandler, on_mouse_event);
    mouse_call(0x000C, 0, 0x001F, kMouseHandler.off, kMouseHandler.seg);
    state().mouse_found = 1;
}

void mouse_release() {
    if (state().mouse_found != 1) return;
    mouse_call(0x000C, 0, 0x0000, kMouseHandler.off, kMouseHandler.seg);
}

void mouse_defaults() {
    mouse_call(0x0007, 0, 0, 639);
    mouse_call(0x0008, 0, 0, 199);
    mouse_call(0x0009, 0, 0, data_offset(offsetof(State, default_pointer)), pc::Dos::kDataSeg);
    mouse_call(0x000F, 0, 8, 16);
}

}  // namespace twl
