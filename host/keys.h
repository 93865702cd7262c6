// The keys of a US PC keyboard: their names, set-1 make codes and the
// characters they type, for scripted input.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/keyboard.h"

namespace host {

// A key by its set-1 make code (the break code is scan | 80h) and whether it
// is sent with an E0 prefix (the grey cluster); see pc::KeyCode.
using Key = pc::KeyCode;

// A key by name, case-insensitive: "A".."Z", "0".."9", "F1".."F12", "Esc",
// "Enter", "Space", "Up", "LShift", "Kp5", "PrintScreen", "Pause", ... or a make code written as
// 0x01..0x7F, or 0xE001..0xE07F for an extended key.
std::optional<Key> key_by_name(std::string_view name);
// The name key_by_name takes for `key`: its own name, or its make code
// (0x1E, 0xE01D) for a key without one.
std::string key_name(Key key);

// The key that types `c`, and whether Shift must be held for it.
struct Typed {
    Key key;
    bool shift = false;
};
std::optional<Typed> key_for_char(char c);

inline constexpr Key kLeftShift{0x2A, false};

}  // namespace host
