/*
 * Carries out the two set-up steps, prints a line for each, and goes on to the title and menus
 * only when both return 0.
 */
#include "demo/startup.h"

#include <string>

#include <tarnwell/tarnwell.hpp>

#include "demo/facilities.h"
#include "demo/menus.h"
#include "demo/program_state.h"

namespace twl_demo {

namespace {

const char* init_message(int16_t code) {
    switch (code) {
        case 0: return "Ems setup ok";
        case 1: return "twl requires a 386 cpu or better";
        case 2: return "unable to find memory manager";
        // Takes every code outside 0 to 2, negative ones included.
        default: return "not enogh free EMS memory";
    }
}

const char* bmap_message(int16_t code) {
    return code == 0 ? "conventional memory setup ok" : "Not enough convetional memory";
}

}  // namespace

int program() {
    ProgramRun run;
    cls();
    int16_t code = TWLinit(4, 0);
    std::string line1 = init_message(code);
    // Called even when TWLinit has failed, so both result lines are printed.
    int16_t mapcode = TWLinitbmap();
    std::string line2 = bmap_message(mapcode);
    print_line(line1);
    print_line(line2);
    TWLwait(60);
    if (code != 0 || mapcode != 0) {
        TWLclose();
        // TWLinit's failure takes precedence: code 2 gives 10 + 2 = 12, whatever mapcode holds.
        return code != 0 ? kExitStartFailed + code : kExitNoConventional;
    }
    TWLinitvga();
    title_and_menus();
    return 0;
}

}  // namespace twl_demo
