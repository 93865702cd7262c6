/*
 * Runs shell commands through popen and system; a pipe that cannot be opened gives the same empty
 * string as a command that prints nothing.
 */
#include "commands.h"

#include <cstdio>
#include <cstdlib>

namespace twl_testing {

std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool have_imagemagick() { return std::system("convert -version >/dev/null 2>&1 && identify -version >/dev/null 2>&1") == 0; }

bool have_sox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

}  // namespace twl_testing
