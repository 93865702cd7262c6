/*
 * Input handlers set flags, and the retrace loop acts on them. A pause request waits in
 * pause_next_ until at_retrace turns it into paused_; hold then loops until a handler run from its
 * wait callback clears paused_ or open_, or the machine powers off.
 */
#include "host/view_control.h"

namespace host {

void ViewControl::toggle() {
    open_ = !open_;
    // Dropping a pending pause too means a reopened view starts with the program running.
    paused_ = pause_next_ = false;
    state_.paused = false;
}

void ViewControl::pause_or_resume() {
    if (!open_) return;
    if (paused_) paused_ = false;
    else pause_next_ = true;
}

void ViewControl::step() {
    if (!open_) return;
    paused_ = false;
    pause_next_ = true;
}

void ViewControl::point(int x, int y) {
    state_.pointer_x = x;
    state_.pointer_y = y;
}

void ViewControl::click(const pc::MachineView& view, int x, int y) {
    point(x, y);
    const ViewObjects objects = read_objects(view);
    const Hover h = hover_at(objects, state_, x, y);
    // With a layer open, the click can only close it; returning here keeps it from opening
    // another.
    if (state_.open_layer >= 0) {
        if (h.kind == Hover::Kind::layer) state_.open_layer = -1;
        return;
    }
    if (h.kind == Hover::Kind::layer) state_.open_layer = h.layer;
}

bool ViewControl::back() {
    if (state_.open_layer < 0) return false;
    state_.open_layer = -1;
    return true;
}

bool ViewControl::at_retrace() {
    if (open_ && pause_next_) {
        pause_next_ = false;
        paused_ = true;
    }
    state_.paused = paused_;
    return paused_;
}

void ViewControl::hold(pc::Machine& machine, const std::function<void()>& wait) {
    machine.clock().hold();
    while (open_ && paused_ && !machine.powered_off()) {
        state_.paused = true;
        wait();
    }
    // The loop left this true, so a resume or step must copy the cleared flag back.
    state_.paused = paused_;
    machine.clock().release();
}

}  // namespace host
