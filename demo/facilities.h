// The demonstration program's general facilities, in the manner of a BASIC
// runtime: keys without waiting, random numbers, the clock, text output.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace twl_demo {

// One key from the system's keyboard buffer without waiting: "" when none,
// one character, or for an extended key a zero character followed by its
// scan code.
std::string inkey();
// Pseudo-random number in [0, 1).
double rnd();
// Re-seeds the generator from the clock.
void randomize();
// Seconds since midnight, in steps of the 18.2 Hz tick; keeps counting past
// midnight instead of wrapping.
double timer();
// Text mode: clear the screen, print a line.
void cls();
void print_line(std::string_view text);

}  // namespace twl_demo
