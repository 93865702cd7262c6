// The mouse through its driver on INT 33h: the event handler the driver
// calls, and the routines that read what it stored or call the driver.
#include "input/mouse.h"

#include <tarnwell/input.h>

#include <cstddef>
#include <cstring>

#include "core/state.h"
#include "input/watchers.h"
#include "pc/machine.h"

namespace twl {

namespace {

constexpr uint16_t kAllEvents = 0x1F;  // movement, left down/up, right down/up

uint16_t data_offset(size_t field) { return uint16_t(kStateOff + field); }

// The event handler the driver calls: CX = x, DX = y, BX = buttons.
void on_mouse_event(pc::Regs& r) {
    State& s = state();
    s.mouse_x = int16_t(r.cx);
    s.mouse_y = int16_t(r.dx);
    s.mouse_buttons = uint8_t(r.bx);
    if (r.ax & 0x1E) watch_mouse_event(r.ax, uint8_t(r.bx));
}

bool have_driver() { return state().mouse_found == 1; }

// The driver calls of range, shape and reset run with the pointer taken off
// the screen when the library shows it, and put back after.
template <typename Calls>
void with_pointer_hidden(Calls calls) {
    const bool shown = state().pointer_shown == 1;
    if (shown) mouse_call(0x0002);
    calls();
    if (shown) mouse_call(0x0001);
}

}  // namespace

pc::Regs mouse_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t es) {
    pc::Regs r;
    r.ax = ax, r.bx = bx, r.cx = cx, r.dx = dx, r.es = es;
    pc::Machine& m = machine();
    m.service_call();
    // No driver at all: an empty vector is never called.
    if (m.memory().vector(0x33) == pc::FarAddr{0, 0}) {
        r.ax = 0;
        return r;
    }
    m.interrupt(0x33, r);
    return r;
}

void mouse_attach() {
    if (mouse_call(0x0000).ax == 0) return;  // no driver
    machine().register_code(kMouseHandler, on_mouse_event);
    mouse_call(0x000C, 0, kAllEvents, kMouseHandler.off, kMouseHandler.seg);
    state().mouse_found = 1;
}

void mouse_release() {
    if (!have_driver()) return;
    mouse_call(0x000C, 0, 0x0000, kMouseHandler.off, kMouseHandler.seg);
}

void mouse_defaults() {
    mouse_call(0x0007, 0, 0, 639);
    mouse_call(0x0008, 0, 0, 199);
    mouse_call(0x0009, 0, 0, data_offset(offsetof(State, default_pointer)), pc::Dos::kDataSeg);
    mouse_call(0x000F, 0, 8, 16);
}

}  // namespace twl

using namespace twl;

int16_t TWLmousedetected(void) { return have_driver() ? -1 : 0; }

int16_t TWLmousex(void) { return int16_t(uint16_t(state().mouse_x) >> 1); }

int16_t TWLmousey(void) { return state().mouse_y; }

int16_t TWLmouselb(void) { return (state().mouse_buttons & 1) ? -1 : 0; }

int16_t TWLmouserb(void) { return (state().mouse_buttons & 2) ? -1 : 0; }

void TWLsetmousepos(int16_t x, int16_t y) {
    if (!have_driver()) return;
    mouse_call(0x0004, 0, uint16_t(2 * x), uint16_t(y));
}

void TWLmouseshow(void) {
    State& s = state();
    if (!have_driver() || s.pointer_shown == 1) return;
    mouse_call(0x0001);
    s.pointer_shown = 1;
}

void TWLmousehide(void) {
    State& s = state();
    if (!have_driver() || s.pointer_shown == 0) return;
    mouse_call(0x0002);
    s.pointer_shown = 0;
}

void TWLmouserange(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (!have_driver()) return;
    with_pointer_hidden([&] {
        mouse_call(0x0007, 0, uint16_t(2 * x1), uint16_t(2 * x2));
        mouse_call(0x0008, 0, uint16_t(y1), uint16_t(y2));
    });
}

void TWLsetmouseshape(int16_t hot_x, int16_t hot_y, const uint8_t* image) {
    if (!have_driver()) return;
    // The driver reads the image from machine memory: it goes there through
    // the library's own transfer block.
    State& s = state();
    std::memcpy(s.pointer_transfer, image, sizeof s.pointer_transfer);
    with_pointer_hidden([&] {
        mouse_call(0x0009, uint16_t(2 * hot_x), uint16_t(hot_y), data_offset(offsetof(State, pointer_transfer)),
                   pc::Dos::kDataSeg);
    });
}

void TWLsetmousespeed(int16_t horizontal, int16_t vertical) {
    if (!have_driver()) return;
    mouse_call(0x000F, 0, uint16_t(uint16_t(horizontal) >> 1), uint16_t(vertical));
}

void TWLresetmouse(void) {
    if (!have_driver()) return;
    with_pointer_hidden(mouse_defaults);
}
