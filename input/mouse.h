// The mouse through its driver on INT 33h.
#pragma once
#include <cstdint>

#include "pc/regs.h"

namespace twl {

// INT 33h with the given registers; returns them as the driver left them.
pc::Regs mouse_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0);
// Resets the driver and registers the event handler when one answers.
void mouse_attach();
// Stops the driver calling the event handler, if it was registered.
void mouse_release();
// Range 0..639 x 0..199, the arrow pointer, speed 8 and 16.
void mouse_defaults();

}  // namespace twl
