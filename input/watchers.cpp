/*
 * Keeps one shared list of live watchers, which a watcher joins when constructed and leaves when
 * destroyed, and passes the input handlers' events to those whose program is the one running now.
 */
#include "input/watchers.h"

#include <tarnwell/program.hpp>

#include <algorithm>
#include <vector>

namespace twl {

namespace {

// Every watcher alive, of whichever program; few, so a list.
std::vector<InputWatcher*>& watchers() {
    static std::vector<InputWatcher*> all;
    return all;
}

}  // namespace

InputWatcher::InputWatcher() : program_(&program()) { watchers().push_back(this); }

InputWatcher::~InputWatcher() {
    std::vector<InputWatcher*>& all = watchers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void watch_key_byte(uint8_t byte) {
    // The loop walks the shared vector itself, so a callback must neither create nor destroy a
    // watcher.
    for (InputWatcher* w : watchers())
        if (w->program_ == &program()) w->key_byte(byte);
}

void watch_mouse_event(uint16_t conditions, uint8_t buttons) {
    for (InputWatcher* w : watchers())
        if (w->program_ == &program()) w->mouse_event(conditions, buttons);
}

}  // namespace twl
