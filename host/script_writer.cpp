/*
 * Turns window input into lines of text written to a stream that the constructor opens and the
 * destructor closes. The event methods format their line and pass it, through line() or directly,
 * to put(), which flushes after each write. If the stream could not be opened, nothing is written
 * and ok() stays false.
 */
#include "host/script_writer.h"

#include <cstdio>

#include "host/output_file.h"

namespace host {

// out_ is declared before ok_, so it is already set when ok_ tests it. The empty event makes
// line() write the heading.
ScriptWriter::ScriptWriter(const std::string& path) : out_(output_stream(open_output(path))), ok_(out_ != nullptr) {
    line(0, "");
}

ScriptWriter::~ScriptWriter() {
    if (out_) close_output(out_);
}

void ScriptWriter::put(const std::string& text) {
    if (!out_) return;
    // A session cut short keeps what it recorded.
    if (std::fputs(text.c_str(), out_) < 0 || std::fflush(out_) != 0) ok_ = false;
}

void ScriptWriter::line(uint64_t frame, const std::string& event) {
    if (event.empty())
        put("# recorded in the window: <frame> <event>, the frame after which it arrived; keys at their moment\n");
    else put(std::to_string(frame) + ' ' + event + '\n');
}

void ScriptWriter::key(uint64_t frame, pc::Nanos time, Key key, bool down) {
    char when[40];
    const int64_t ns = time.count();
    // The fraction is padded to nine digits: 1'000'000'005 ns becomes 1.000000005s.
    std::snprintf(when, sizeof when, "%lld.%09llds ", (long long)(ns / 1'000'000'000), (long long)(ns % 1'000'000'000));
    put(when + std::string(down ? "press " : "release ") + key_name(key) + " # frame " + std::to_string(frame) + '\n');
}

void ScriptWriter::mouse_motion(uint64_t frame, int dx, int dy) {
    line(frame, "mouse-by " + std::to_string(dx) + " " + std::to_string(dy));
}

void ScriptWriter::mouse_button(uint64_t frame, int button, bool down) {
    // A button other than 2 is written as left.
    line(frame, std::string(down ? "mouse-press " : "mouse-release ") + (button == 2 ? "right" : "left"));
}

void ScriptWriter::stick(uint64_t frame, int stick, int x, int y) {
    // -32768..32767 to the nearest of -100..100.
    auto percent = [](int v) { return (v * 100 + (v < 0 ? -16383 : 16383)) / 32767; };
    // Half the divisor is added away from zero before the division truncates: 16384 gives 1654783
    // / 32767, so 50.
    line(frame, "stick " + std::to_string(stick) + " " + std::to_string(percent(x)) + " " + std::to_string(percent(y)));
}

void ScriptWriter::stick_button(uint64_t frame, int stick, int button, bool down) {
    line(frame, std::string(down ? "stick-press " : "stick-release ") + std::to_string(stick) + " " + std::to_string(button));
}

void ScriptWriter::quit(uint64_t frame) { line(frame, "quit"); }

}  // namespace host
