// The two analogue joysticks on the game port (201h), timed by counting port
// reads while the one-shots run.
#include "input/joystick.h"

#include <tarnwell/input.h>

#include "core/state.h"
#include "pc/machine.h"

namespace twl {

namespace {

constexpr uint16_t kGamePort = 0x201;
// Port bits of the four buttons in the order of the button states.
constexpr uint8_t kButtonBits[4] = {0x10, 0x40, 0x20, 0x80};

enum class Buttons { own, all_four };

// One sampling, with interrupts off: the button states, then the axes of
// `stick` timed into (x, y). True if the stick answered before the count
// reached 65,535. An axis whose bit is 1 at a read takes the count of that
// read, so an axis that never answers ends at 65,534.
bool sample(int stick, Buttons buttons, int16_t& x, int16_t& y) {
    State& s = state();
    pc::Machine& m = machine();
    const uint8_t* masks = s.joy_port_masks + 4 * stick;
    m.out(kGamePort, 0);  // starts the four one-shots
    uint8_t bits = m.in(kGamePort);
    // Buttons read 0 while pressed.
    if (buttons == Buttons::all_four) {
        for (int i = 0; i < 4; ++i) s.joy_buttons[i] = (bits & kButtonBits[i]) ? 0 : 1;
    } else {
        s.joy_buttons[stick] = (bits & masks[2]) ? 0 : 1;
        s.joy_buttons[stick + 2] = (bits & masks[3]) ? 0 : 1;
    }
    m.out(kGamePort, 0);
    const uint8_t x_bit = masks[0], y_bit = masks[1];
    uint16_t count = 0;
    for (;;) {
        bits = m.in(kGamePort);
        const bool x_running = bits & x_bit, y_running = bits & y_bit;
        if (x_running) x = int16_t(count);
        if (y_running) y = int16_t(count);
        if (++count == 65535) return false;
        if (!x_running && !y_running) return true;
    }
}

// Stick 2 is stick 0 with four buttons; -1 for a number past the sticks.
int axes_of(int16_t stick) {
    if (stick == 2) return 0;
    return stick == 0 || stick == 1 ? stick : -1;
}

}  // namespace

}  // namespace twl

using namespace twl;

void TWLcalibratejoy(void) {
    State& s = state();
    pc::Machine& m = machine();
    m.cli();
    for (int stick = 0; stick < 2; ++stick)
        s.joy_present[stick] = sample(stick, Buttons::own, s.joy_centre_x[stick], s.joy_centre_y[stick]) ? 1 : 0;
    m.sti();
}

int16_t TWLjoydetected(int16_t stick) {
    const int n = axes_of(stick);
    return n >= 0 && state().joy_present[n] == 1 ? -1 : 0;
}

void TWLpolljoy(int16_t stick) {
    const int n = axes_of(stick);
    if (n < 0) return;
    State& s = state();
    pc::Machine& m = machine();
    m.cli();
    sample(n, stick == 2 ? Buttons::all_four : Buttons::own, s.joy_x[n], s.joy_y[n]);
    m.sti();
}

int16_t TWLjoymove(int16_t stick, int16_t direction) {
    const int n = axes_of(stick);
    if (n < 0) return 0;
    const State& s = state();
    const int16_t dz = s.joy_dead_zone;
    bool pushed;
    switch (direction) {
        case 0: pushed = s.joy_y[n] <= int16_t(s.joy_centre_y[n] - dz); break;
        case 1: pushed = s.joy_y[n] >= int16_t(s.joy_centre_y[n] + dz); break;
        case 2: pushed = s.joy_x[n] <= int16_t(s.joy_centre_x[n] - dz); break;
        default: pushed = s.joy_x[n] >= int16_t(s.joy_centre_x[n] + dz); break;
    }
    return pushed ? -1 : 0;
}

int16_t TWLjoyfire(int16_t stick, int16_t button) {
    const State& s = state();
    int index;
    if (stick == 0 || stick == 1) index = button == 0 ? stick : stick + 2;
    else if (stick == 2) index = button == 0 ? 0 : button == 1 ? 2 : button == 2 ? 1 : 3;
    else return 0;
    return s.joy_buttons[index] == 1 ? -1 : 0;
}

void TWLsetjoysens(int16_t counts) { state().joy_dead_zone = counts; }
