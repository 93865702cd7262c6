#include "host/sdl/scan_codes.h"

#include <SDL.h>

#include <string>
#include <string_view>

#include "pc/keyboard.h"

namespace host {

namespace {

struct ScancodeName {
    SDL_Scancode sdl;
    std::string_view name;  // as key_by_name takes it
};

// Scan codes whose key is named here; letters, digits, function keys and
// the keypad's digits run in order and are named by their place in the run.
constexpr ScancodeName kNames[] = {
    {SDL_SCANCODE_ESCAPE, "Esc"}, {SDL_SCANCODE_MINUS, "Minus"}, {SDL_SCANCODE_EQUALS, "Equals"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"}, {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_LEFTBRACKET, "LeftBracket"}, {SDL_SCANCODE_RIGHTBRACKET, "RightBracket"},
    {SDL_SCANCODE_RETURN, "Enter"}, {SDL_SCANCODE_LCTRL, "LCtrl"}, {SDL_SCANCODE_SEMICOLON, "Semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "Quote"}, {SDL_SCANCODE_GRAVE, "Backquote"}, {SDL_SCANCODE_LSHIFT, "LShift"},
    {SDL_SCANCODE_BACKSLASH, "Backslash"}, {SDL_SCANCODE_NONUSHASH, "Backslash"},
    {SDL_SCANCODE_COMMA, "Comma"}, {SDL_SCANCODE_PERIOD, "Period"}, {SDL_SCANCODE_SLASH, "Slash"},
    {SDL_SCANCODE_RSHIFT, "RShift"}, {SDL_SCANCODE_KP_MULTIPLY, "KpMultiply"}, {SDL_SCANCODE_LALT, "LAlt"},
    {SDL_SCANCODE_SPACE, "Space"}, {SDL_SCANCODE_CAPSLOCK, "CapsLock"}, {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
    {SDL_SCANCODE_SCROLLLOCK, "ScrollLock"}, {SDL_SCANCODE_KP_MINUS, "KpMinus"}, {SDL_SCANCODE_KP_PLUS, "KpPlus"},
    {SDL_SCANCODE_KP_PERIOD, "KpPeriod"},
    {SDL_SCANCODE_NONUSBACKSLASH, "0x56"},  // the 102nd key, left of Z, which has no name
    {SDL_SCANCODE_KP_ENTER, "KpEnter"}, {SDL_SCANCODE_RCTRL, "RCtrl"}, {SDL_SCANCODE_KP_DIVIDE, "KpDivide"},
    {SDL_SCANCODE_RALT, "RAlt"}, {SDL_SCANCODE_HOME, "Home"}, {SDL_SCANCODE_UP, "Up"},
    {SDL_SCANCODE_PAGEUP, "PageUp"}, {SDL_SCANCODE_LEFT, "Left"}, {SDL_SCANCODE_RIGHT, "Right"},
    {SDL_SCANCODE_END, "End"}, {SDL_SCANCODE_DOWN, "Down"}, {SDL_SCANCODE_PAGEDOWN, "PageDown"},
    {SDL_SCANCODE_INSERT, "Insert"}, {SDL_SCANCODE_DELETE, "Delete"},
    {SDL_SCANCODE_PRINTSCREEN, "PrintScreen"}, {SDL_SCANCODE_PAUSE, "Pause"},
};

// The place of `sc` in the run of `count` scan codes from `first`, or -1.
int in_run(int sc, SDL_Scancode first, int count) { return sc >= first && sc < first + count ? sc - first : -1; }

}  // namespace

bool send_scan_codes(pc::Keyboard& keyboard, int sdl_scancode, bool down) {
    const std::optional<Key> key = pc_key(sdl_scancode);
    if (!key) return false;
    if (down) keyboard.press(*key);
    else keyboard.release(*key);
    return true;
}

std::optional<Key> pc_key(int sc) {
    for (const ScancodeName& n : kNames)
        if (n.sdl == sc) return key_by_name(n.name);
    if (const int i = in_run(sc, SDL_SCANCODE_A, 26); i >= 0) return key_by_name(std::string(1, char('A' + i)));
    if (const int i = in_run(sc, SDL_SCANCODE_1, 10); i >= 0) return key_by_name(std::string(1, "1234567890"[i]));
    if (const int i = in_run(sc, SDL_SCANCODE_F1, 12); i >= 0) return key_by_name("F" + std::to_string(i + 1));
    if (const int i = in_run(sc, SDL_SCANCODE_KP_1, 10); i >= 0) return key_by_name(std::string("Kp") + "1234567890"[i]);
    return std::nullopt;
}

}  // namespace host
