#include <tarnwell/program.hpp>

#include <new>

#include "core/state.h"
#include "pc/machine.h"

namespace twl {

namespace {
Program* g_current = nullptr;
}

Program::Program(pc::Machine& machine)
    : machine_(machine),
      state_(new (machine.memory().at(pc::Dos::kDataSeg, kStateOff)) State),
      reserve_bytes_(uint32_t(machine.dos().block_size(pc::Dos::kPsp) - pc::Dos::kProgramFixedParas) * 16),
      outer_(g_current) {
    g_current = this;
    publish_state(machine.directory(), *state_);
}

Program::~Program() {
    machine_.directory().clear();
    state_->~State();
    g_current = outer_;
}

pc::Machine& machine() { return g_current->machine(); }
State& state() { return g_current->state(); }
Program& program() { return *g_current; }
bool program_running() { return g_current != nullptr; }

}  // namespace twl
