// "hand.cur": a pointing hand, the fingertip in the top-left corner so that a
// hot spot of (0, 0) sits right beside it.
#include "tools/assets.h"

namespace twl_assets {

namespace {

// 'X' black outline, 'o' white, '.' the screen shows through.
constexpr const char* kHand[16] = {
    ".XX.............",
    "XooX............",
    "XooX............",
    "XooX............",
    "XooXXX..........",
    "XooXooXXX.......",
    "XooXooXooXX.....",
    "XooXooXooXooX...",
    "XooXooXooXooX...",
    "XoooooooooooX...",
    "XoooooooooooX...",
    "XoooooooooooX...",
    ".XooooooooooX...",
    "..XoooooooooX...",
    "..XoooooooooX...",
    "..XXXXXXXXXXX...",
};

}  // namespace

std::array<uint8_t, 64> hand_cursor() {
    std::array<uint8_t, 64> image{};
    for (int row = 0; row < 16; ++row) {
        uint16_t screen = 0, pointer = 0;
        for (int col = 0; col < 16; ++col) {
            uint16_t bit = uint16_t(0x8000 >> col);
            char c = kHand[row][col];
            if (c == '.') screen |= bit;    // AND keeps the screen
            if (c == 'o') pointer |= bit;   // XOR over the cleared pixel: white
        }
        image[2 * row] = uint8_t(screen), image[2 * row + 1] = uint8_t(screen >> 8);
        image[32 + 2 * row] = uint8_t(pointer), image[33 + 2 * row] = uint8_t(pointer >> 8);
    }
    return image;
}

}  // namespace twl_assets
