// The pointer file "hand.cur" of the input's bytes, read as the mouse scene
// reads it (its first 64 bytes, handed to the text form of TWLsetmouseshape
// with the hot spot at the corner): a file shorter than an image changes
// nothing at all and keeps the default pointer; a whole one changes only the
// library's pointer transfer block, which then holds the file's 64 bytes.
// Shown, the pointer draws its masks over the screen inside its 16x16 box
// and nowhere else, also when the image is set again with another hot spot
// while it is shown; hidden, it gives the screen back as it was.
//
// Bytes past the 64 the scene reads place the pointer: x and y (words), and
// the hot spot of the second setting (two words).
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "core/state.h"
#include "demo/facilities.h"
#include "fuzz/common.h"

using namespace twl_fuzz;

namespace {

// What the screen must hold with the pointer `image` (64 bytes) drawn with
// hot spot (hot_x, hot_y) over `screen`, for the driver's place (x in its
// units of half a pixel, y).
std::vector<uint8_t> with_pointer(std::vector<uint8_t> screen, const uint8_t* image, int16_t hot_x, int16_t hot_y) {
    const pc::Mouse& mouse = twl::machine().mouse();
    const int left = mouse.x() / 2 - int16_t(2 * hot_x) / 2, top = mouse.y() - hot_y;
    for (int row = 0; row < 16; ++row) {
        const uint16_t and_mask = uint16_t(image[2 * row] | image[2 * row + 1] << 8);
        const uint16_t xor_mask = uint16_t(image[32 + 2 * row] | image[33 + 2 * row] << 8);
        for (int col = 0; col < 16; ++col) {
            const int x = left + col, y = top + row;
            if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) continue;
            const uint16_t bit = uint16_t(0x8000u >> col);
            uint8_t& pixel = screen[size_t(y * kWidth + x)];
            if (!(and_mask & bit)) pixel = 0;
            if (xor_mask & bit) pixel = uint8_t(~pixel);
        }
    }
    return screen;
}

void expect_screen(const Snapshot& now, const std::vector<uint8_t>& want, const char* when) {
    const std::vector<uint8_t>& got = now.layer(0);
    for (int o = 0; o < kPixels; ++o)
        if (got[size_t(o)] != want[size_t(o)])
            fail(std::string(when) + ": screen pixel (" + std::to_string(o % kWidth) + ", " + std::to_string(o / kWidth) +
                 ") is " + std::to_string(got[size_t(o)]) + ", not " + std::to_string(want[size_t(o)]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The pointer of the last input taken away and the driver's defaults
    // back, before the machine is brought back to where it started.
    static bool started = false;
    if (started) {
        TWLmousehide();
        TWLresetmouse();
    }
    started = true;
    start_on_patterned_layers();
    drive().write("hand.cur", std::string_view(reinterpret_cast<const char*>(data), size));
    Reader place(data + std::min<size_t>(size, 64), size - std::min<size_t>(size, 64));
    const int16_t x = place.i16(), y = place.i16(), hot_x = place.i16(), hot_y = place.i16();

    static Snapshot before, now;  // kept between inputs: their storage is not made afresh
    before.take(0);
    const twl::State& s = twl::state();
    const auto* record = reinterpret_cast<const uint8_t*>(&s);
    const std::vector<uint8_t> state_before(record, record + sizeof(twl::State));
    uint8_t default_pointer[64];
    std::memcpy(default_pointer, s.default_pointer, 64);

    // As the scene does it.
    std::string image(64, '\0');
    const int32_t got = twl_demo::read_file("hand.cur", reinterpret_cast<uint8_t*>(image.data()), 64);
    check(got == int32_t(std::min<size_t>(size, 64)), "the scene's read gave " + std::to_string(got));
    image.resize(got > 0 ? size_t(got) : 0);
    TWLsetmouseshape(0, 0, image);

    const bool whole = image.size() == 64;
    now.take(0);
    now.expect_same(before, -1, {.sets_state = true}, "TWLsetmouseshape");
    constexpr size_t kTransfer = offsetof(twl::State, pointer_transfer);
    for (size_t i = 0; i < state_before.size(); ++i)
        if (record[i] != state_before[i] && !(whole && i >= kTransfer && i < kTransfer + 64))
            fail("TWLsetmouseshape changed state record byte " + std::to_string(i));
    if (whole) check(std::memcmp(s.pointer_transfer, image.data(), 64) == 0, "the transfer block is not the file's image");
    const uint8_t* shape = whole ? reinterpret_cast<const uint8_t*>(image.data()) : default_pointer;

    TWLsetmousepos(x, y);
    TWLmouseshow();
    now.take(0);
    expect_screen(now, with_pointer(before.layer(0), shape, 0, 0), whole ? "the file's pointer" : "the default pointer");
    now.expect_same(before, 0, {.kind = Allowed::pixels, .sets_state = true}, "TWLmouseshow");

    TWLsetmouseshape(hot_x, hot_y, image);
    now.take(0);
    expect_screen(now, with_pointer(before.layer(0), shape, whole ? hot_x : 0, whole ? hot_y : 0),
                  "the pointer set again while shown");

    TWLmousehide();
    now.take(0);
    expect_screen(now, before.layer(0), "the pointer hidden");
    return 0;
}
