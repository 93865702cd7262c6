// "Text/Font & Primitives": the text styles in the default font and in
// "hitech.fnt", then screens of random pixels, lines and box outlines.
#pragma once

namespace twl_demo {

void scene_text();

}  // namespace twl_demo
