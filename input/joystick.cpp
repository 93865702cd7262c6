#include "input/joystick.h"

#include "core/state.h"

namespace twl {

bool sample_stick(int stick, int16_t& x, int16_t& y) {
    State& s = state();
    pc::Machine& m = machine();
    const uint8_t* masks = s.joy_port_masks + 4 * stick;
    m.out(0x201, 0);  // start the four one-shots
    uint8_t bits = m.in(0x201);
    s.joy_buttons[stick] = (bits & masks[2]) ? 0 : 1;       // buttons are active low
    s.joy_buttons[stick + 2] = (bits & masks[3]) ? 0 : 1;
    m.out(0x201, 0);
    uint16_t count = 0;
    for (;;) {
        bits = m.in(0x201);
        bool x_running = bits & masks[0], y_running = bits & masks[1];
        if (x_running) x = int16_t(count);
        if (y_running) y = int16_t(count);
        if (++count == 65535) return false;
        if (!x_running && !y_running) return true;
    }
}

}  // namespace twl

void TWLcalibratejoy(void) {
    using namespace twl;
    State& s = state();
    pc::Machine& m = machine();
    m.cli();
    for (int stick = 0; stick < 2; ++stick)
        s.joy_present[stick] = sample_stick(stick, s.joy_centre_x[stick], s.joy_centre_y[stick]) ? 1 : 0;
    m.sti();
}
