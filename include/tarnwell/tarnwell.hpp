// Tarnwell for C++ programs: the C routines and their text-taking forms.
//
//   TWLinit(4, 0);
//   TWLprint(1, "hello", 10, 10, 15); // text-taking forms take std::string_view
//
// Running them needs a machine: twl::run (<tarnwell/run.hpp>) builds one from
// the command line; twl::Program (<tarnwell/program.hpp>) binds the library to
// a machine a program builds itself.
#pragma once

#include <tarnwell/tarnwell.h>
#include <tarnwell/calls.hpp>
