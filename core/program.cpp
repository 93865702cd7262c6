/*
 * Builds the State record inside the machine's memory, publishes its fields and becomes the
 * current program. Destruction reinstates the outer program, so nested programs must end in
 * reverse order of creation.
 */
#include <tarnwell/program.hpp>

#include <new>

#include "core/state.h"
#include "pc/machine.h"

namespace twl {

Program* detail::current_program = nullptr;

Program::Program(pc::Machine& machine)
    : machine_(machine),
      state_(new (machine.memory().at(pc::Dos::kDataSeg, kStateOff)) State),
      reserve_bytes_(uint32_t(machine.dos().block_size(pc::Dos::kPsp) - pc::Dos::kProgramFixedParas) * 16),
      outer_(detail::current_program) {
    detail::current_program = this;
    publish_state(machine.directory(), *state_);
}

Program::~Program() {
    machine_.directory().clear();
    // Placement new made the record, so it is destroyed in place and not deleted.
    state_->~State();
    detail::current_program = outer_;
}

}  // namespace twl
