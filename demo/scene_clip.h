// "Clipping": a block of credits rising through a clip box of rows 40 to
// 159 over the title picture until a key.
#pragma once

namespace twl_demo {

void scene_clip();

}  // namespace twl_demo
