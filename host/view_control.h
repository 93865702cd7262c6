// The machine view as a window shows it: open or closed, the program running,
// paused at a retrace, or let on one frame at a time. Shared by the window
// and the browser front ends, which map their own keys and pointer onto it.
//
//   At each retrace:   if (control.open()) draw(render_view(...));
//                      if (control.at_retrace()) control.hold(machine, [&] { poll_events(); draw(); });
//   F9:                control.toggle();
//   Space / N:         control.pause_or_resume(); control.step();
//
// While held, the machine's clock stands still, so the program cannot tell
// it was paused; closing the view lets it go on.
#pragma once
#include <functional>

#include "host/machine_view_image.h"
#include "pc/machine.h"

namespace host {

class ViewControl {
public:
    bool open() const { return open_; }
    bool paused() const { return paused_; }
    const ViewState& state() const { return state_; }

    void toggle();
    // Pauses at the next retrace, or resumes when paused.
    void pause_or_resume();
    // When paused: runs the program to the next retrace and pauses there
    // again. When running: pauses at the next retrace.
    void step();
    // The pointer moved over the view (view pixels; outside: none).
    void point(int x, int y);
    // A click: on a layer opens it at twice its size, on the opened layer
    // closes it.
    void click(const pc::MachineView& view, int x, int y);
    // Esc: closes an opened layer; false when there was none.
    bool back();

    // Called at each retrace start: true when the program is to stand still here.
    bool at_retrace();
    // Stands the machine still while paused: `wait` (which handles the
    // host's events and draws, then waits a little) runs until the view is
    // resumed, stepped or closed, or the machine is switched off.
    void hold(pc::Machine& machine, const std::function<void()>& wait);

private:
    bool open_ = false;
    bool paused_ = false;
    bool pause_next_ = false;
    ViewState state_;
};

}  // namespace host
