// A fresh machine with a fresh library bound to it, for a test, a fuzz input
// or a benchmark; and the same with drive C: in a temporary folder.
//
//   twl_testing::DriveSession s;       // drive C: is s.drive.path
//   s.drive.write("PIC.PCX", bytes);
//   TWLinit(4, 0);
#pragma once
#include <filesystem>
#include <utility>

#include <tarnwell/program.hpp>

#include "pc/machine.h"
#include "temp_dir.h"

namespace twl_testing {

// `cfg` with drive C: at `c` and, when `d` is given, D: at `d`.
pc::MachineConfig on_drives(const std::filesystem::path& c, const std::filesystem::path& d = {},
                            pc::MachineConfig cfg = {});

// `cfg` on the host's clock instead of virtual time, as a window runs.
inline pc::MachineConfig real_time(pc::MachineConfig cfg = {}) {
    cfg.virtual_time = false;
    return cfg;
}

// A machine (on virtual time unless `cfg` says otherwise) and the program
// bound to it, for as long as the value lives.
struct Session {
    explicit Session(const pc::MachineConfig& cfg = {}) : machine(cfg), program(machine) {}
    pc::Machine machine;
    twl::Program program;
};

// A temporary folder for drive C:. As the first base of a fixture it is made
// before the machine and removed after it.
struct TempDrive {
    TempDir drive;
};

// A session whose drive C: is a temporary folder of its own.
struct DriveSession : TempDrive, Session {
    explicit DriveSession(pc::MachineConfig cfg = {}) : Session(on_drives(drive.path, {}, std::move(cfg))) {}
};

}  // namespace twl_testing
