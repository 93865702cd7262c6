// "Blender Maps": the colours of "demo2.pal", a blue tint built into the
// blender map's row for colour 1, two labels crossing (one drawn through the
// tint), then random lines with a tinted box over them.
#pragma once

namespace twl_demo {

void scene_blend();

}  // namespace twl_demo
