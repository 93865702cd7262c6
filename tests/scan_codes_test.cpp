// The window's keys as PC scan-code bytes, without a window: SDL scan codes
// (places on the keyboard) to the set-1 bytes port 60h sees.
#include <gtest/gtest.h>

#if __has_include(<SDL.h>)
#include <SDL.h>

#include <optional>
#include <vector>

#include "host/sdl/scan_codes.h"

namespace {

// What the PC key in that place sends, with no modifier held.
std::vector<uint8_t> bytes(int sc, bool down) {
    const std::optional<host::Key> key = host::pc_key(sc);
    if (!key) return {};
    const pc::ScanBytes b = pc::key_bytes(*key, down ? pc::KeyAction::make : pc::KeyAction::release);
    return std::vector<uint8_t>(b.bytes.begin(), b.bytes.begin() + b.count);
}

TEST(ScanCodes, KeysByTheirPlace) {
    struct Case {
        int sdl;
        bool down;
        std::vector<uint8_t> sent;
    } cases[] = {
        {SDL_SCANCODE_PAUSE, true, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
        {SDL_SCANCODE_PAUSE, false, {}},
        {SDL_SCANCODE_PRINTSCREEN, true, {0xE0, 0x2A, 0xE0, 0x37}},
        {SDL_SCANCODE_PRINTSCREEN, false, {0xE0, 0xB7, 0xE0, 0xAA}},
        {SDL_SCANCODE_A, true, {0x1E}},
        {SDL_SCANCODE_A, false, {0x9E}},
        {SDL_SCANCODE_Q, true, {0x10}},  // the key left of W, whatever the host layout calls it
        {SDL_SCANCODE_UP, true, {0xE0, 0x48}},
        {SDL_SCANCODE_KP_8, true, {0x48}},
        {SDL_SCANCODE_RCTRL, false, {0xE0, 0x9D}},
        {SDL_SCANCODE_KP_ENTER, true, {0xE0, 0x1C}},
        {SDL_SCANCODE_KP_DIVIDE, true, {0xE0, 0x35}},
        {SDL_SCANCODE_NONUSBACKSLASH, true, {0x56}},  // the 102nd key
        {SDL_SCANCODE_F12, false, {0xD8}},
        {SDL_SCANCODE_APPLICATION, true, {}},  // no such key on the PC keyboard
    };
    for (const Case& c : cases) EXPECT_EQ(bytes(c.sdl, c.down), c.sent) << SDL_GetScancodeName(SDL_Scancode(c.sdl)) << c.down;
}

TEST(ScanCodes, EveryKeyOfThe102KeyKeyboardSendsSomething) {
    int keys = 0;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) keys += !bytes(sc, true).empty();
    EXPECT_EQ(keys, 103) << "102 keys and the second place of the backslash key";
}

}  // namespace
#endif
