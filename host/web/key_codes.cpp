/*
 * Turns a browser key code into a key in two steps: the code becomes a script name, and
 * key_by_name finds the key for that name. Irregular codes go through a table, regular families
 * through their prefix. A code that fits neither gives nullopt.
 */
#include "host/web/key_codes.h"

#include <string>

namespace host {

namespace {

struct CodeName {
    std::string_view code, name;
};

// Codes whose key has another name in the script names; letters, digits and
// function keys are handled by their prefix.
constexpr CodeName kNames[] = {
    {"Escape", "Esc"}, {"Minus", "Minus"}, {"Equal", "Equals"}, {"Backspace", "Backspace"},
    {"Tab", "Tab"}, {"BracketLeft", "LeftBracket"}, {"BracketRight", "RightBracket"},
    {"Enter", "Enter"}, {"ControlLeft", "LCtrl"}, {"Semicolon", "Semicolon"}, {"Quote", "Quote"},
    {"Backquote", "Backquote"}, {"ShiftLeft", "LShift"}, {"Backslash", "Backslash"},
    {"IntlBackslash", "0x56"}, {"Comma", "Comma"}, {"Period", "Period"}, {"Slash", "Slash"},
    {"ShiftRight", "RShift"}, {"NumpadMultiply", "KpMultiply"}, {"AltLeft", "LAlt"},
    {"Space", "Space"}, {"CapsLock", "CapsLock"}, {"NumLock", "NumLock"},
    {"ScrollLock", "ScrollLock"}, {"NumpadSubtract", "KpMinus"}, {"NumpadAdd", "KpPlus"},
    {"NumpadDecimal", "KpPeriod"}, {"NumpadEnter", "KpEnter"}, {"ControlRight", "RCtrl"},
    {"NumpadDivide", "KpDivide"}, {"AltRight", "RAlt"}, {"Home", "Home"}, {"ArrowUp", "Up"},
    {"PageUp", "PageUp"}, {"ArrowLeft", "Left"}, {"ArrowRight", "Right"}, {"End", "End"},
    {"ArrowDown", "Down"}, {"PageDown", "PageDown"}, {"Insert", "Insert"}, {"Delete", "Delete"},
    {"PrintScreen", "PrintScreen"}, {"Pause", "Pause"},
};

// A text shorter than the prefix just compares unequal, since substr from 0 clips its length.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<Key> key_for_code(std::string_view code) {
    for (const CodeName& c : kNames)
        if (c.code == code) return key_by_name(c.name);
    // The exact length leaves a single character after the prefix: "KeyA" becomes "A", and
    // "Digit1" below becomes "1".
    if (starts_with(code, "Key") && code.size() == 4) return key_by_name(code.substr(3));
    if (starts_with(code, "Digit") && code.size() == 6) return key_by_name(code.substr(5));
    // "Numpad7" becomes "Kp7". The operator keys of the pad have longer codes and are matched in
    // the table above.
    if (starts_with(code, "Numpad") && code.size() == 7 && code[6] >= '0' && code[6] <= '9')
        return key_by_name(std::string("Kp") + code[6]);
    // The length limit lets through F1 to F12 but also codes such as "Fn", so key_by_name decides
    // whether the key exists.
    if (starts_with(code, "F") && code.size() <= 3) return key_by_name(code);
    return std::nullopt;
}

}  // namespace host
