// A program run on a virtual PC: binds the library to one machine and gives it
// a fresh library state in that machine's conventional memory.
//
// The machine is only named here; building one (pc::Machine, configured
// through pc::MachineConfig) takes <tarnwell/pc/machine.h>, and twl::run
// (<tarnwell/run.hpp>) builds it from the command line instead.
#pragma once

#include <cstdint>

namespace pc {
class Machine;
}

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
    // The program's memory reserve in bytes, as the program's runtime counts
    // it; its DOS block holds the whole paragraphs of it.
    uint32_t& reserve_bytes() { return reserve_bytes_; }

private:
    pc::Machine& machine_;
    State* state_;
    uint32_t reserve_bytes_;
    Program* outer_;
};

namespace detail {
// The innermost Program bound, or nullptr; set by Program's constructor and
// destructor. Read inline: the drawing routines look it up on every call.
extern Program* current_program;
}  // namespace detail

// The program running now (the innermost one bound), and the machine it runs
// on. Only while a Program is alive.
inline Program& program() { return *detail::current_program; }
inline pc::Machine& machine() { return program().machine(); }
// Whether a Program is alive: outside one (in main, before twl::run) there
// is no machine, and the two above must not be called.
inline bool program_running() { return detail::current_program != nullptr; }

}  // namespace twl
