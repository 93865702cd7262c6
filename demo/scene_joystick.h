// "Joystick Handler": a box moved by stick 0, filled in another colour while
// a button is held, until a key; returns at once when there is no stick.
#pragma once

namespace twl_demo {

void scene_joystick();

}  // namespace twl_demo
