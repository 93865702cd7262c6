#include "host/script_writer.h"

#include <cstdio>

namespace host {

ScriptWriter::ScriptWriter(const std::string& path) : out_(path, std::ios::trunc) {
    line(0, "");
}

void ScriptWriter::line(uint64_t frame, const std::string& event) {
    if (event.empty())
        out_ << "# recorded in the window: <frame> <event>, the frame after which it arrived; keys at their moment\n";
    else out_ << frame << ' ' << event << '\n';
    out_.flush();  // a session cut short keeps what it recorded
}

void ScriptWriter::key(uint64_t frame, pc::Nanos time, Key key, bool down) {
    char when[40];
    const int64_t ns = time.count();
    std::snprintf(when, sizeof when, "%lld.%09llds ", (long long)(ns / 1'000'000'000), (long long)(ns % 1'000'000'000));
    out_ << when << (down ? "press " : "release ") << key_name(key) << " # frame " << frame << '\n';
    out_.flush();
}

void ScriptWriter::mouse_motion(uint64_t frame, int dx, int dy) {
    line(frame, "mouse-by " + std::to_string(dx) + " " + std::to_string(dy));
}

void ScriptWriter::mouse_button(uint64_t frame, int button, bool down) {
    line(frame, std::string(down ? "mouse-press " : "mouse-release ") + (button == 2 ? "right" : "left"));
}

void ScriptWriter::stick(uint64_t frame, int stick, int x, int y) {
    // -32768..32767 to the nearest of -100..100.
    auto percent = [](int v) { return (v * 100 + (v < 0 ? -16383 : 16383)) / 32767; };
    line(frame, "stick " + std::to_string(stick) + " " + std::to_string(percent(x)) + " " + std::to_string(percent(y)));
}

void ScriptWriter::stick_button(uint64_t frame, int stick, int button, bool down) {
    line(frame, std::string(down ? "stick-press " : "stick-release ") + std::to_string(stick) + " " + std::to_string(button));
}

void ScriptWriter::quit(uint64_t frame) { line(frame, "quit"); }

}  // namespace host
