// Headless input scripts: the parser on the input's text, and a script that
// parses driving a program that reads keys, through the headless front end
// (captures and text dumps kept in memory), for at most a few dozen frames.
// A bad script is a ScriptError with a line number and nothing else.
#include "demo/facilities.h"
#include "fuzz/common.h"
#include "host/headless/headless.h"

using namespace twl_fuzz;

namespace {

constexpr uint64_t kFrames = 24;

// Keys read without waiting, a frame at a time, until the machine stops.
void key_reader() {
    TWLinitvga();
    for (;;) {
        twl_demo::inkey();
        TWLwait(1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    std::vector<host::ScriptEvent> events;
    try {
        events = host::parse_script(script);
    } catch (const host::ScriptError& e) {
        check(e.line >= 1, "a script error without its line");
        return 0;
    }
    for (const host::ScriptEvent& ev : events) check(ev.line >= 1, "an event without its line");

    host::HeadlessFrontEnd screen(script, {"", kFrames});
    Session session(std::filesystem::temp_directory_path());
    session.machine.set_front_end(&screen);
    try {
        key_reader();
    } catch (const pc::PowerOff&) {
    }
    check(screen.frame_count() <= kFrames, "the front end went past its frame limit");
    check(screen.errors().empty(), "a capture kept in memory failed");
    for (const host::HeadlessFrontEnd::Capture& c : screen.captures())
        check(c.path.empty() && c.picture.rgb.size() == size_t(c.picture.width) * size_t(c.picture.height),
              "a capture of the wrong size");
    return 0;
}
