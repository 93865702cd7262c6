// A fresh machine on virtual time with the library bound to it, as a test
// fixture (the session of testing/session.h).
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "core/state.h"
#include "session.h"

struct MachineTest : ::testing::Test {
    explicit MachineTest(const pc::MachineConfig& cfg = {}) { rebuild(cfg); }

    // Rebuilds the machine with another configuration (before anything ran).
    void rebuild(const pc::MachineConfig& cfg) {
        session.reset();
        session = std::make_unique<twl_testing::Session>(cfg);
        machine = &session->machine;
        program = &session->program;
    }

    pc::Memory& mem() { return machine->memory(); }
    twl::State& st() { return program->state(); }

    std::unique_ptr<twl_testing::Session> session;
    pc::Machine* machine = nullptr;
    twl::Program* program = nullptr;
};

// The same, with TWLinit(4, 0) done: layers 1-4 exist.
struct LayersTest : MachineTest {
    void SetUp() override { ASSERT_EQ(TWLinit(4, 0), 0); }
};

// A machine whose drive C: is a temporary folder of its own (`drive`), made
// before the machine and removed after it.
struct DriveTest : twl_testing::TempDrive, MachineTest {
    explicit DriveTest(pc::MachineConfig cfg = {}) : MachineTest(twl_testing::on_drives(drive.path, {}, std::move(cfg))) {}
};
