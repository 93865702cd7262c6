// The demonstration program's own data: made fresh when the program starts and
// gone when it ends, so a second run on a fresh machine starts as the first.
#pragma once
#include <array>
#include <cstdint>
#include <random>

namespace twl_demo {

// One sprite of the sprite scene: position and step per frame.
struct SpriteRecord {
    int16_t x = 0, y = 0, x_step = 0, y_step = 0;
};

struct ProgramState {
    std::minstd_rand random{1};
    // The colours of "twl.bmp" once shown (all 0 before, or when the file
    // could not be read); scenes fade back to them.
    std::array<uint8_t, 768> title_palette{};
    // The text scene's font image, refilled from "hitech.fnt" on each visit.
    std::array<uint8_t, 2305> font{};
    // Records 1 to 50 of the sprite scene; kept between its visits.
    std::array<SpriteRecord, 51> sprites{};
};

// The state of the program now running.
ProgramState& program_state();

// Gives the program a fresh state for its run; the one before comes back
// when it ends.
class ProgramRun {
public:
    ProgramRun();
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

private:
    ProgramState state_;
    ProgramState* outer_;
};

}  // namespace twl_demo
