// A program run on a virtual PC: binds the library to one machine and gives it
// a fresh library state in that machine's conventional memory.
#pragma once

#include "pc/machine.h"

namespace twl {

struct State;

class Program {
public:
    explicit Program(pc::Machine& machine);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pc::Machine& machine() { return machine_; }
    State& state() { return *state_; }

private:
    pc::Machine& machine_;
    State* state_;
    Program* outer_;
};

}  // namespace twl
