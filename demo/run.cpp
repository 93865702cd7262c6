// Builds the machine and its front end from the command line and runs the
// program on it.
#include <tarnwell/tarnwell.hpp>

#include "demo/startup.h"

namespace twl_demo {

int run(int, char**) {
    pc::MachineConfig config;
    config.virtual_time = false;
    pc::Machine machine(config);
    twl::Program prog(machine);
    try {
        program();
    } catch (const pc::PowerOff&) {
    }
    return 0;
}

}  // namespace twl_demo
