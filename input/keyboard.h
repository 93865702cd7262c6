// The library's keyboard interrupt handler.
#pragma once

namespace twl {

// Puts the previous interrupt-9 handler and the saved lock flags back, if the
// library's handler is installed. The key-state table is kept.
void keyboard_release();

}  // namespace twl
