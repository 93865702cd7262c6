// Script events waiting to fall due, kept in order so that each safe point
// looks only at the events whose time has come: frame-numbered ones by frame,
// timed ones by virtual time, and among events due together the order in
// which they were added (the script's order).
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "host/headless/script.h"

namespace host {

class EventQueue {
public:
    void push(ScriptEvent ev);
    // Removes the events due once frame `shown` has been shown (none while
    // no frame has) and virtual time `now` is reached, in the order added.
    std::vector<ScriptEvent> take_due(std::optional<uint64_t> shown, pc::Nanos now);
    bool empty() const { return by_frame_.empty() && by_time_.empty(); }
    // The time of the earliest timed event waiting; Nanos::max() when none.
    pc::Nanos next_time() const { return by_time_.empty() ? pc::Nanos::max() : by_time_.begin()->first; }
    // The events still waiting, in the order added.
    std::vector<ScriptEvent> remaining() const;

private:
    struct Entry {
        uint64_t order;
        ScriptEvent ev;
    };
    std::multimap<uint64_t, Entry> by_frame_;
    std::multimap<pc::Nanos, Entry> by_time_;
    uint64_t added_ = 0;
};

}  // namespace host
