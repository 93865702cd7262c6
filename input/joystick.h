// Joystick sampling on the game port.
#pragma once
#include <cstdint>

extern "C" void TWLcalibratejoy(void);

namespace twl {

// Samples stick 0 or 1 into (x, y) and its two button states; true if the
// stick answered before the count reached 65,535. Interrupts must be off.
bool sample_stick(int stick, int16_t& x, int16_t& y);

}  // namespace twl
