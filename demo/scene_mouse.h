// "Mouse Routines": the pointer's position and buttons read out until a key,
// then the pointer kept inside a box, then the pointer from "hand.cur".
#pragma once

namespace twl_demo {

void scene_mouse();

}  // namespace twl_demo
