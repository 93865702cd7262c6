// TWLDEMO2: the entry of the demonstration program.
#pragma once

namespace twl_demo {

// Parses the machine options, builds the machine and its front end, and runs
// the program on it. Returns the process exit code.
int run(int argc, char** argv);

// The program itself, on the machine the library is bound to: the start-up
// messages, then the title and menus.
void program();

}  // namespace twl_demo
