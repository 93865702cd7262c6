// TWLDEMO2: the entry of the demonstration program.
#pragma once

namespace twl_demo {

// The program itself, on the machine the library is bound to: the start-up
// messages, then the title and menus.
void program();

}  // namespace twl_demo
