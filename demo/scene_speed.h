// "Speed Tests": how many layer copies, transparent layer copies, 16x16 puts
// and layer clears the machine makes in one second, written over the title
// picture.
#pragma once

namespace twl_demo {

void scene_speed();

}  // namespace twl_demo
