// Tarnwell for C++ programs: the C routines, their text-taking forms, and the
// set-up of the virtual PC a program runs on.
//
//   pc::Machine machine;              // a well-equipped 386 on virtual time
//   twl::Program program(machine);    // loads the program: a fresh library state
//   TWLinit(4, 0);
//   TWLprint(1, "hello", 10, 10, 15); // text-taking forms take std::string_view
//
#pragma once

#include <string>
#include <string_view>

#include <tarnwell/tarnwell.h>
#include <tarnwell/program.hpp>
#include <tarnwell/calls.hpp>
