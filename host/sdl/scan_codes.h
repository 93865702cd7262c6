// Host keys as the PC keyboard sends them: SDL scan codes to set-1 bytes.
#pragma once
#include <optional>

#include "host/keys.h"

namespace pc {
class Keyboard;
}

namespace host {

// Sends the make (down) or break bytes of the key with SDL scan code
// `sdl_scancode`, with E0 for the grey cluster and the right-hand modifiers
// and the multi-byte sequences of Print Screen and Pause. False when the PC
// keyboard has no such key.
bool send_scan_codes(pc::Keyboard& keyboard, int sdl_scancode, bool down);

// The PC key of an SDL scan code, for keys that send one make code (with or
// without E0): none for Print Screen, Pause and keys the PC keyboard lacks.
std::optional<Key> pc_key(int sdl_scancode);

}  // namespace host
