// "Keyboard Handler": two boxes over the title picture, sprite 1 moved by the
// arrow keys and sprite 2 by A, S, W and D, any number of keys at once, until
// Esc; the library's keyboard handler is installed only while it runs.
#pragma once

namespace twl_demo {

void scene_keyboard();

}  // namespace twl_demo
