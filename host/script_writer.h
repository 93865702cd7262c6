// Writing what a person did in the window as a headless input script: each
// mouse and stick event at the frame it arrived in, so that the script
// replays it to a program that reads its input once a frame, and each key at
// its moment, so that its repeats fall in the same frames too.
//
//   host::ScriptWriter out("session.txt");   // check out.ok()
//   out.key(frame, time, key, true);          // "1.714285714s press Left # frame 120"
//   out.quit(frame);                          // "300 quit": the window closed
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/keys.h"
#include "pc/clock.h"

namespace host {

class ScriptWriter {
public:
    explicit ScriptWriter(const std::string& path);
    ~ScriptWriter();
    ScriptWriter(const ScriptWriter&) = delete;
    ScriptWriter& operator=(const ScriptWriter&) = delete;
    // The file could be created and every line so far written.
    bool ok() const { return ok_; }
    // A key pressed or released at machine time `time`, after frame `frame`
    // was shown: written at its time to the nanosecond ("1.714285714s press
    // Down # frame 120"), so that the keyboard's repeats of a held key come
    // at the same moments in the replay.
    void key(uint64_t frame, pc::Nanos time, Key key, bool down);
    // Mouse motion in mickeys; a button (1 left, 2 right) down or up.
    void mouse_motion(uint64_t frame, int dx, int dy);
    void mouse_button(uint64_t frame, int button, bool down);
    // Stick 0 or 1 at axes -32768..32767 (written in hundredths of the
    // swing, as scripts give them); its button 0 or 1 down or up.
    void stick(uint64_t frame, int stick, int x, int y);
    void stick_button(uint64_t frame, int stick, int button, bool down);
    // The session ended after frame `frame`.
    void quit(uint64_t frame);

private:
    void line(uint64_t frame, const std::string& event);
    void put(const std::string& text);
    std::FILE* out_ = nullptr;
    bool ok_ = false;
};

}  // namespace host
