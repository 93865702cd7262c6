// The demonstration program's general facilities, in the manner of a BASIC
// runtime: keys without waiting, random numbers, the clock, text output,
// raw file reads, port output.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace twl_demo {

// One key from the system's keyboard buffer without waiting: "" when none,
// one character, or for an extended key a zero character followed by its
// scan code.
std::string inkey();
// Reads the keyboard buffer without waiting, again and again (letting the
// machine's time pass between tries), until a key arrives; returns it as
// inkey() does.
std::string wait_key();
// Pseudo-random number in [0, 1).
double rnd();
// floor(rnd() * k): a random whole number in [0, k) for k > 0.
int16_t random_below(int k);
// Re-seeds the generator from the clock, mixed with its present state.
void randomize();
// Seconds since midnight, in steps of the 18.2 Hz tick; keeps counting past
// midnight instead of wrapping.
double timer();
// Text mode: clear the screen, print a line.
void cls();
void print_line(std::string_view text);
// Reads up to `count` bytes from the start of a file (opened for reading
// only) into `buffer`: the number of bytes read, or -1 when the file cannot
// be opened or read.
int32_t read_file(std::string_view name, uint8_t* buffer, uint16_t count);
// Writes a byte to an I/O port of the machine.
void port_out(uint16_t port, uint8_t value);

}  // namespace twl_demo
