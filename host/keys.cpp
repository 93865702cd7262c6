/*
 * Translates between key names, set-1 make codes and typed characters by searching one constant
 * table, kKeys, from the top. key_by_name reads a hex code first, then a table name, then an
 * alias, which leads back to a table name. key_name goes the other way and falls back to the hex
 * form for a key the table lacks. key_for_char finds the key for a character and whether it needs
 * Shift. An unknown name or character gives an empty optional, so callers must test the result.
 */
#include "host/keys.h"

#include <charconv>
#include <cstdio>
#include <string>

namespace host {

namespace {

// One key. `scan` and `extended` identify it together: 0x1C is Enter without the prefix and
// KpEnter with it.
struct KeyInfo {
    const char* name;
    uint8_t scan;
    bool extended;
    char plain, shifted;  // what the key types, 0 when nothing
};

// Keypad keys have no characters here, so key_for_char finds '7' on the top row and '*' as Shift
// and 8. Keys such as Enter and Tab hold the same character twice, so they count as typed without
// Shift.
constexpr KeyInfo kKeys[] = {
    {"Esc", 0x01, false, 27, 27},
    {"1", 0x02, false, '1', '!'}, {"2", 0x03, false, '2', '@'}, {"3", 0x04, false, '3', '#'},
    {"4", 0x05, false, '4', '$'}, {"5", 0x06, false, '5', '%'}, {"6", 0x07, false, '6', '^'},
    {"7", 0x08, false, '7', '&'}, {"8", 0x09, false, '8', '*'}, {"9", 0x0A, false, '9', '('},
    {"0", 0x0B, false, '0', ')'}, {"Minus", 0x0C, false, '-', '_'}, {"Equals", 0x0D, false, '=', '+'},
    {"Backspace", 0x0E, false, '\b', '\b'}, {"Tab", 0x0F, false, '\t', '\t'},
    {"Q", 0x10, false, 'q', 'Q'}, {"W", 0x11, false, 'w', 'W'}, {"E", 0x12, false, 'e', 'E'},
    {"R", 0x13, false, 'r', 'R'}, {"T", 0x14, false, 't', 'T'}, {"Y", 0x15, false, 'y', 'Y'},
    {"U", 0x16, false, 'u', 'U'}, {"I", 0x17, false, 'i', 'I'}, {"O", 0x18, false, 'o', 'O'},
    {"P", 0x19, false, 'p', 'P'}, {"LeftBracket", 0x1A, false, '[', '{'}, {"RightBracket", 0x1B, false, ']', '}'},
    {"Enter", 0x1C, false, '\n', '\n'}, {"LCtrl", 0x1D, false, 0, 0},
    {"A", 0x1E, false, 'a', 'A'}, {"S", 0x1F, false, 's', 'S'}, {"D", 0x20, false, 'd', 'D'},
    {"F", 0x21, false, 'f', 'F'}, {"G", 0x22, false, 'g', 'G'}, {"H", 0x23, false, 'h', 'H'},
    {"J", 0x24, false, 'j', 'J'}, {"K", 0x25, false, 'k', 'K'}, {"L", 0x26, false, 'l', 'L'},
    {"Semicolon", 0x27, false, ';', ':'}, {"Quote", 0x28, false, '\'', '"'}, {"Backquote", 0x29, false, '`', '~'},
    {"LShift", 0x2A, false, 0, 0}, {"Backslash", 0x2B, false, '\\', '|'},
    {"Z", 0x2C, false, 'z', 'Z'}, {"X", 0x2D, false, 'x', 'X'}, {"C", 0x2E, false, 'c', 'C'},
    {"V", 0x2F, false, 'v', 'V'}, {"B", 0x30, false, 'b', 'B'}, {"N", 0x31, false, 'n', 'N'},
    {"M", 0x32, false, 'm', 'M'}, {"Comma", 0x33, false, ',', '<'}, {"Period", 0x34, false, '.', '>'},
    {"Slash", 0x35, false, '/', '?'}, {"RShift", 0x36, false, 0, 0}, {"KpMultiply", 0x37, false, 0, 0},
    {"LAlt", 0x38, false, 0, 0}, {"Space", 0x39, false, ' ', ' '}, {"CapsLock", 0x3A, false, 0, 0},
    {"F1", 0x3B, false, 0, 0}, {"F2", 0x3C, false, 0, 0}, {"F3", 0x3D, false, 0, 0}, {"F4", 0x3E, false, 0, 0},
    {"F5", 0x3F, false, 0, 0}, {"F6", 0x40, false, 0, 0}, {"F7", 0x41, false, 0, 0}, {"F8", 0x42, false, 0, 0},
    {"F9", 0x43, false, 0, 0}, {"F10", 0x44, false, 0, 0}, {"NumLock", 0x45, false, 0, 0},
    {"ScrollLock", 0x46, false, 0, 0},
    {"Kp7", 0x47, false, 0, 0}, {"Kp8", 0x48, false, 0, 0}, {"Kp9", 0x49, false, 0, 0},
    {"KpMinus", 0x4A, false, 0, 0}, {"Kp4", 0x4B, false, 0, 0}, {"Kp5", 0x4C, false, 0, 0},
    {"Kp6", 0x4D, false, 0, 0}, {"KpPlus", 0x4E, false, 0, 0}, {"Kp1", 0x4F, false, 0, 0},
    {"Kp2", 0x50, false, 0, 0}, {"Kp3", 0x51, false, 0, 0}, {"Kp0", 0x52, false, 0, 0},
    {"KpPeriod", 0x53, false, 0, 0}, {"F11", 0x57, false, 0, 0}, {"F12", 0x58, false, 0, 0},
    // The grey cluster and the right-hand modifiers: E0 and the make code of
    // the key they duplicate.
    {"KpEnter", 0x1C, true, 0, 0}, {"RCtrl", 0x1D, true, 0, 0}, {"KpDivide", 0x35, true, 0, 0},
    {"RAlt", 0x38, true, 0, 0}, {"Home", 0x47, true, 0, 0}, {"Up", 0x48, true, 0, 0},
    {"PageUp", 0x49, true, 0, 0}, {"Left", 0x4B, true, 0, 0}, {"Right", 0x4D, true, 0, 0},
    {"End", 0x4F, true, 0, 0}, {"Down", 0x50, true, 0, 0}, {"PageDown", 0x51, true, 0, 0},
    {"Insert", 0x52, true, 0, 0}, {"Delete", 0x53, true, 0, 0},
    // Keys with sequences of their own (see pc::key_bytes).
    {"PrintScreen", pc::kPrintScreen.scan, true, 0, 0}, {"Pause", pc::kPause.scan, true, 0, 0},
};

// A second name for a key. `key` must be a name in kKeys, since it is looked up there and not
// among the aliases.
struct Alias {
    const char* name;
    const char* key;
};
// key_name does not read this table, so a key entered as Return is reported as Enter.
constexpr Alias kAliases[] = {
    {"Escape", "Esc"}, {"Return", "Enter"}, {"Shift", "LShift"}, {"Ctrl", "LCtrl"},
    {"Alt", "LAlt"}, {"PgUp", "PageUp"}, {"PgDn", "PageDown"}, {"Ins", "Insert"}, {"Del", "Delete"},
    {"PrtSc", "PrintScreen"},
};

bool same_name(std::string_view a, std::string_view b) {
    // Equal sizes let the loop index both names with one counter.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Folds ASCII letters only, whatever the locale: 'A' is 65 and becomes 97, 'a'.
        if (x >= 'A' && x <= 'Z') x = char(x + 32);
        if (y >= 'A' && y <= 'Z') y = char(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::optional<Key> named_key(std::string_view name) {
    for (const KeyInfo& k : kKeys)
        if (same_name(name, k.name)) return Key{k.scan, k.extended};
    return std::nullopt;
}

}  // namespace

std::optional<Key> key_by_name(std::string_view name) {
    // More than two characters are required, so the name 0 still means the digit key. A bare 0x
    // goes on to the name search and finds nothing.
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        unsigned code = 0;
        auto [end, err] = std::from_chars(name.data() + 2, name.data() + name.size(), code, 16);
        // The whole rest must be hex digits; a code with anything after it is refused.
        if (err != std::errc() || end != name.data() + name.size()) return std::nullopt;
        // Codes from 0x80 up are refused, as set 1 uses that bit for the release of a key.
        if (code >= 0x01 && code <= 0x7F) return Key{uint8_t(code), false};
        // The mask drops the E0 byte and keeps the make code: 0xE01D gives scan 0x1D with the
        // prefix set.
        if (code >= 0xE001 && code <= 0xE07F) return Key{uint8_t(code & 0x7F), true};
        return std::nullopt;
    }
    if (auto k = named_key(name)) return k;
    for (const Alias& a : kAliases)
        if (same_name(name, a.name)) return named_key(a.key);
    return std::nullopt;
}

std::string key_name(Key key) {
    // Both parts must match, otherwise Home, which is E0 47, would be reported as Kp7.
    for (const KeyInfo& k : kKeys)
        if (k.scan == key.scan && k.extended == key.extended) return k.name;
    // The longest form, such as 0xE01D, takes six characters and the closing zero, so it fits.
    char code[8];
    // The mask keeps the code at two digits and below 0x80, the range key_by_name reads back.
    std::snprintf(code, sizeof code, key.extended ? "0xE0%02X" : "0x%02X", unsigned(key.scan & 0x7F));
    return code;
}

std::optional<Typed> key_for_char(char c) {
    // 0 marks a key that types nothing, so without this test a zero character would match LCtrl,
    // the first such row.
    if (c == 0) return std::nullopt;
    // Carriage return and newline both mean Enter, which the table lists under '\n'.
    if (c == '\r') c = '\n';
    for (const KeyInfo& k : kKeys) {
        // The extended rows all have 0 for their characters, so skipping them loses nothing.
        if (k.extended) continue;
        // The plain character is tested first, so a space gives the Space key without Shift. '!'
        // fails here on key 1 and matches the shifted test below.
        if (c == k.plain) return Typed{{k.scan, false}, false};
        if (c == k.shifted) return Typed{{k.scan, false}, true};
    }
    return std::nullopt;
}

}  // namespace host
