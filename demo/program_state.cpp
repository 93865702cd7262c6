#include "demo/program_state.h"

namespace twl_demo {

namespace {
ProgramState* g_current = nullptr;
}

ProgramState& program_state() { return *g_current; }

ProgramRun::ProgramRun() : outer_(g_current) { g_current = &state_; }

ProgramRun::~ProgramRun() { g_current = outer_; }

}  // namespace twl_demo
