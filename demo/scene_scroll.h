// "Scrolling & Palette": the middle of the title picture scrolls up while
// its side bands scroll down; after a key the picture fades to white, then
// the palette fades to magenta, black and white and back.
#pragma once

namespace twl_demo {

void scene_scroll();

}  // namespace twl_demo
