// Browser keys by physical position: KeyboardEvent.code to the PC key in
// that place on a US keyboard, whatever layout the host uses.
#pragma once
#include <optional>
#include <string_view>

#include "host/keys.h"

namespace host {

// "KeyA", "Digit1", "ArrowUp", "ShiftLeft", "Numpad7", ...; nothing for a
// code the PC keyboard has no key for.
std::optional<Key> key_for_code(std::string_view code);

}  // namespace host
