#include "host/script_writer.h"

namespace host {

ScriptWriter::ScriptWriter(const std::string& path) : out_(path, std::ios::trunc) {
    line(0, "");
}

void ScriptWriter::line(uint64_t frame, const std::string& event) {
    if (event.empty()) out_ << "# recorded in the window: <frame> <event>, the frame after which it arrived\n";
    else out_ << frame << ' ' << event << '\n';
    out_.flush();  // a session cut short keeps what it recorded
}

void ScriptWriter::key(uint64_t frame, Key key, bool down) { line(frame, (down ? "press " : "release ") + key_name(key)); }

void ScriptWriter::quit(uint64_t frame) { line(frame, "quit"); }

}  // namespace host
