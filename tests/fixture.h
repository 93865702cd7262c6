// A fresh machine on virtual time with the library bound to it.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "core/state.h"

struct MachineTest : ::testing::Test {
    explicit MachineTest(pc::MachineConfig cfg = {}) : machine(std::make_unique<pc::Machine>(cfg)), program(std::make_unique<twl::Program>(*machine)) {}

    // Rebuilds the machine with another configuration (before anything ran).
    void rebuild(const pc::MachineConfig& cfg) {
        program.reset();
        machine = std::make_unique<pc::Machine>(cfg);
        program = std::make_unique<twl::Program>(*machine);
    }

    pc::Memory& mem() { return machine->memory(); }
    twl::State& st() { return program->state(); }

    std::unique_ptr<pc::Machine> machine;
    std::unique_ptr<twl::Program> program;
};

// The same, with TWLinit(4, 0) done: layers 1-4 exist.
struct LayersTest : MachineTest {
    void SetUp() override { ASSERT_EQ(TWLinit(4, 0), 0); }
};
