// Command-line options of a program run by TWLrun: the run mode and the
// machine it runs on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace twl_run {

struct Options {
    bool help = false;
    bool headless = false;
    std::string script;        // headless input script, the text itself
    std::string capture_dir = ".";
    uint64_t frames = 0;       // headless: stop after this many frames
    std::string hashes_file;   // headless: per-frame hashes written here
    bool hashes_fast = false;  // headless: the word-at-a-time hash instead (--hashes-fast)
    std::string record_gif;    // headless: every frame into this animated GIF
    uint64_t record_every = 1; // headless: only every n-th frame into it
    std::string capture_last;  // headless: the last frame as this PNG
    std::string record_script; // window: the keys pressed, as a headless script
    std::string audio_file;    // headless: what the sound card played, as a WAV
    bool square_pixels = false;
    bool fullscreen = false;
    std::string data_dir;      // host folder of drive C:
    bool data_given = false;   // by --data
    pc::MachineConfig machine;
};

// Frames a headless run shows at most when no --frames is given: ten minutes.
inline constexpr uint64_t kDefaultHeadlessFrames = 42'000;

// Reads the options; throws std::invalid_argument with a message for the
// user on a bad option or value, or a script file that cannot be read.
// `default_data_dir` is used when no --data is given.
Options parse_options(const std::vector<std::string>& args, const std::string& default_data_dir);

// The usage text, for a program called `name`.
std::string usage(const std::string& name);

}  // namespace twl_run
