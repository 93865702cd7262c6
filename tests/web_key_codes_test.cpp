// The browser's keys as PC scan-code bytes: KeyboardEvent.code (a place on
// the keyboard) to the set-1 bytes port 60h sees, the same as the window's.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/web/key_codes.h"

namespace {

std::vector<uint8_t> make_bytes(const std::string& code) {
    const std::optional<host::Key> key = host::key_for_code(code);
    if (!key) return {};
    const pc::ScanBytes b = pc::key_bytes(*key, pc::KeyAction::make);
    return std::vector<uint8_t>(b.bytes.begin(), b.bytes.begin() + b.count);
}

TEST(WebKeyCodes, KeysByTheirPlace) {
    struct Case {
        const char* code;
        std::vector<uint8_t> sent;
    } cases[] = {
        {"KeyA", {0x1E}},          {"KeyQ", {0x10}},           {"Digit1", {0x02}},
        {"Backslash", {0x2B}},     {"IntlBackslash", {0x56}},  // the 102nd key, left of Z
        {"ArrowUp", {0xE0, 0x48}}, {"Numpad8", {0x48}},        {"NumpadEnter", {0xE0, 0x1C}},
        {"F10", {0x44}},           {"F12", {0x58}},            {"ControlRight", {0xE0, 0x1D}},
        {"MetaLeft", {}},          {"Key", {}},                {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(make_bytes(c.code), c.sent) << c.code;
}

}  // namespace
