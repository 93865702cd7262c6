// Input scripts of the headless front end: one event per line,
//
//   # comment
//   <when> <command> [argument]
//
// (';' also separates events, so a script fits on one line.)
// <when> is a frame number (120: once retrace 120 has begun) or a virtual
// time with a unit (1.5s, 250ms, 800us: the first safe point at or after it).
// Commands: press KEY, release KEY, tap KEY (press, release one frame later),
// type "TEXT", capture [FILE.png], text [FILE.txt], inspect [FILE.png [X Y]]
// (the machine view, with the pointer at X Y of it), quit; the mouse:
// mouse-to X Y (screen pixels), mouse-by DX DY (mickeys), mouse-press and
// mouse-release left|right; the sticks: stick N X Y (N 0 or 1, each axis
// -100..100, 0 at rest), stick-press and stick-release N B (button 0 or 1);
// wait-pixel X Y COLOUR [FRAMES]: from then on, until a frame shows the
// colour (an index 0..255, or 0xRRGGBB as shown through the DAC) at pixel
// (X, Y), the events after it wait, and then count their frames and times
// from that frame (0: right after it); not seen within FRAMES frames, or
// not seen before the run ends, the run ends with an error.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys.h"
#include "pc/clock.h"

namespace host {

struct ScriptError : std::runtime_error {
    ScriptError(int line, const std::string& what)
        : std::runtime_error("script line " + std::to_string(line) + ": " + what), line(line) {}
    int line;
};

struct ScriptEvent {
    enum class Command {
        press, release, tap, type, capture, text, inspect, quit, wait_pixel,
        mouse_to, mouse_by, mouse_press, mouse_release, stick, stick_press, stick_release,
    };

    bool at_time = false;      // false: at frame `frame`; true: at virtual time `time`
    uint64_t frame = 0;
    pc::Nanos time{0};
    Command command = Command::quit;
    Key key;                   // press, release, tap
    std::string argument;      // the text of type; the file of capture, text and inspect ("" if none)
    int values[3] = {};        // mouse and stick numbers: place or motion, button (1 left, 2 right), stick and
                               // axes; inspect: the pointer's X, Y and 1 when given; wait-pixel: X, Y and the
                               // colour (an index, or kShownColour | 0xRRGGBB)
    uint64_t within = 0;       // wait-pixel: frames to wait at most; 0: no limit
    static constexpr int kShownColour = 1 << 24;
    int line = 0;
    bool from_tap = false;     // the release a tap schedules for itself
};

// The command's name as written in a script: "press", "capture", ...
const char* command_name(ScriptEvent::Command command);
// "frame 120" or "1.5s" style: when the event was due.
std::string when_text(const ScriptEvent& ev);

// The events in the order written; throws ScriptError on the first bad line.
std::vector<ScriptEvent> parse_script(std::string_view script);

}  // namespace host
