// DOS file services on host folders: each drive letter is a host directory,
// and DOS paths can never leave their drive's folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

class Machine;

struct DriveConfig {
    char letter = 'C';
    std::string host_dir = ".";
    bool not_ready = false;        // every access is a device error ("drive not ready")
    bool write_protected = false;  // creating or writing is a device error
};

struct DiskConfig {
    std::vector<DriveConfig> drives{DriveConfig{}};
    char current = 'C';
};

class Disk {
public:
    Disk(Machine& m, DiskConfig cfg) : m_(m), cfg_(std::move(cfg)) {}
    void install() {}

    const DiskConfig& config() const { return cfg_; }

private:
    Machine& m_;
    DiskConfig cfg_;
};

}  // namespace pc
