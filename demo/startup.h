// TWLDEMO2: the entry of the demonstration program.
#pragma once

namespace twl_demo {

// Exit status of a start-up that failed: 10 + TWLinit's result (11 processor
// older than a 386, 12 no expanded-memory manager, 13 not enough expanded
// memory), else 14 when the blender map's conventional memory was refused.
inline constexpr int kExitStartFailed = 10;
inline constexpr int kExitNoConventional = 14;

// The program itself, on the machine the library is bound to: the start-up
// messages, then the title and menus. Returns 0 after "Exit to DOS", or the
// exit status of a failed start-up.
int program();

}  // namespace twl_demo
