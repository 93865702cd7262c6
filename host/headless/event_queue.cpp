/*
 * Files waiting events into one map by frame and one by virtual time, and stamps each with a
 * running number on the way in. Whatever is later drawn from both maps is sorted by that number,
 * since each map knows only the order of its own keys.
 */
#include "host/headless/event_queue.h"

#include <algorithm>

namespace host {

void EventQueue::push(ScriptEvent ev) {
    Entry e{added_++, std::move(ev)};
    // Equal keys go behind those already there.
    if (e.ev.at_time) by_time_.emplace(e.ev.time, std::move(e));
    else by_frame_.emplace(e.ev.frame, std::move(e));
}

std::vector<ScriptEvent> EventQueue::take_due(std::optional<uint64_t> shown, pc::Nanos now) {
    std::vector<Entry> due;
    auto take = [&](auto& queue, auto end) {
        for (auto it = queue.begin(); it != end; it = queue.erase(it)) due.push_back(std::move(it->second));
    };
    // upper_bound includes the key itself: with frame 60 shown, events for frames 0 to 60 leave
    // and 61 stays.
    if (shown) take(by_frame_, by_frame_.upper_bound(*shown));
    take(by_time_, by_time_.upper_bound(now));
    std::sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    std::vector<ScriptEvent> out;
    out.reserve(due.size());
    for (Entry& e : due) out.push_back(std::move(e.ev));
    return out;
}

std::vector<ScriptEvent> EventQueue::remaining() const {
    std::vector<const Entry*> all;
    for (const auto& [key, e] : by_frame_) all.push_back(&e);
    for (const auto& [key, e] : by_time_) all.push_back(&e);
    std::sort(all.begin(), all.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    std::vector<ScriptEvent> out;
    for (const Entry* e : all) out.push_back(e->ev);
    return out;
}

}  // namespace host
