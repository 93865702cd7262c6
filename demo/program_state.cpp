/*
 * Tracks the running program's state through one pointer; runs may nest, and must end in reverse
 * order of starting.
 */
#include "demo/program_state.h"

#include <cassert>

namespace twl_demo {

namespace {
ProgramState* g_current = nullptr;
}

ProgramState& program_state() {
    assert(g_current && "the demo's routines run inside its program");
    return *g_current;
}

ProgramRun::ProgramRun() : outer_(g_current) { g_current = &state_; }

ProgramRun::~ProgramRun() { g_current = outer_; }

}  // namespace twl_demo
