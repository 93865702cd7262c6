// Host keys as PC keys: SDL scan codes (the key's place on the keyboard,
// whatever the host layout) to the keys of the PC keyboard, by their names
// in the one key table (host/keys.h), as the browser's key codes are.
#pragma once
#include <optional>

#include "host/keys.h"

namespace pc {
class Keyboard;
}

namespace host {

// The PC key in the place of SDL scan code `sdl_scancode`, Print Screen and
// Pause among them; none for keys the PC keyboard lacks.
std::optional<Key> pc_key(int sdl_scancode);

// Presses or releases that key on the keyboard (which sends its bytes and
// repeats it while held); false when the PC keyboard has no such key.
bool send_scan_codes(pc::Keyboard& keyboard, int sdl_scancode, bool down);

}  // namespace host
