/*
 * Replaces the whole drive list of a machine configuration with C: and, for a non-empty second
 * path, D:.
 */
#include "session.h"

namespace twl_testing {

pc::MachineConfig on_drives(const std::filesystem::path& c, const std::filesystem::path& d, pc::MachineConfig cfg) {
    cfg.disk.drives = {pc::DriveConfig{'C', c.string()}};
    if (!d.empty()) cfg.disk.drives.push_back(pc::DriveConfig{'D', d.string()});
    return cfg;
}

}  // namespace twl_testing
