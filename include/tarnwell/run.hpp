// Tarnwell for C++ programs: TWLrun with a function of your own that returns
// the exit status, and the data files the program reads from drive C:.
//
//   int game() { if (TWLinit(4, 0) != 0) { TWLclose(); return 3; } ... return 0; }
//   int main(int argc, char** argv) {
//       return twl::run(game, "My game", argc, argv, {.data_files = {"sprites.pcx"}});
//   }
//
// Drive C: is the folder given with --data, or else the first of these that
// holds every data file (else the one holding most of them): `data` beside
// the program, the program's own folder, the installed data folder, the
// current directory. A program that names no data files gets `data` beside
// it, else its installed data folder, else the current directory. Each data file found in none of them is named on stderr
// with the folders looked in, and the program still runs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace twl {

struct RunSetup {
    // Files the program reads from drive C: (names as on the host).
    std::vector<std::string> data_files;
    // The installed data folder, relative to the program's own folder;
    // empty: "../share/NAME/data", NAME the program file's name, where
    // tarnwell_game_data installs it (PREFIX/share/NAME/data).
    std::string installed_data = {};
};

// Builds the machine and its front end from the command line, as TWLrun
// does, and runs `program` on it. Returns the exit status: the program's
// result when it is not 0, else TWLrun's (0 ok, 1 a front end could not start
// or a headless run had errors, 2 a bad command line). Closing the window
// gives 0.
int run(const std::function<int()>& program, std::string_view title, int argc, char** argv, const RunSetup& setup = {});

}  // namespace twl
