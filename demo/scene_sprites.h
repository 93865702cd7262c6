// "Sprite Handling": up to 49 copies of a small sprite bouncing over a blue
// background in four stages (plain, rotated, scaled and fast puts); the
// arrows change their number, Enter or Escape moves on.
#pragma once

namespace twl_demo {

void scene_sprites();

}  // namespace twl_demo
