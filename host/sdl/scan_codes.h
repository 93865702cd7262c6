// Host keys as the PC keyboard sends them: SDL scan codes (the key's place on
// the keyboard, whatever the host layout) to set-1 bytes.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "host/keys.h"

namespace pc {
class Keyboard;
}

namespace host {

// The bytes a PC keyboard sends for one key going down or up.
struct ScanBytes {
    std::array<uint8_t, 6> bytes{};
    int count = 0;  // 0: the PC keyboard has no such key, or the key sends nothing
    bool operator==(const ScanBytes&) const = default;
};

// The make (down) or break (up) bytes of the key with SDL scan code
// `sdl_scancode`: E0 before the grey cluster and the right-hand modifiers,
// E0 2A E0 37 / E0 B7 E0 AA for Print Screen, and for Pause its whole
// sequence E1 1D 45 E1 9D C5 on the press and nothing on the release.
ScanBytes scan_code_bytes(int sdl_scancode, bool down);

// Sends them to the keyboard; false when the PC keyboard has no such key.
bool send_scan_codes(pc::Keyboard& keyboard, int sdl_scancode, bool down);

// The PC key of an SDL scan code, for keys that send one make code (with or
// without E0): none for Print Screen, Pause and keys the PC keyboard lacks.
std::optional<Key> pc_key(int sdl_scancode);

}  // namespace host
