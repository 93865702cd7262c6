#include "demo/scene_speed.h"

#include <string>
#include <vector>

#include <tarnwell/tarnwell.hpp>

#include "demo/caption.h"
#include "demo/facilities.h"

namespace twl_demo {

namespace {

constexpr int16_t kColour = 220;

// Calls `routine` again and again until the clock has moved on by a second
// from its first reading; the number of calls made.
template <typename Routine>
long calls_in_a_second(Routine routine) {
    const double t0 = timer();
    long count = 0;
    while (timer() - t0 < 1.0) {
        routine();
        ++count;
    }
    return count;
}

void show_count(long count, int16_t row) { caption(0, " " + std::to_string(count), row, 0, kColour); }

// One test: its title, a second of calls, the count below the title.
template <typename Routine>
void speed_test(const char* title, int16_t row, Routine routine) {
    caption(0, title, row, 0, kColour);
    show_count(calls_in_a_second(routine), int16_t(row + 10));
}

}  // namespace

void scene_speed() {
    TWLcopylayer(1, 0);
    speed_test("TWLcopylayer calls per second", 40, [] { TWLcopylayer(1, 2); });
    speed_test("TWLcopytranslayer calls per second", 70, [] { TWLcopytranslayer(1, 2); });
    {
        caption(0, "TWLput (16 x 16) calls per second", 100, 0, kColour);
        std::vector<int16_t> sprite(301);  // the top-left 16x16 of the title picture
        uint8_t* buffer = reinterpret_cast<uint8_t*>(sprite.data());
        TWLget(1, 0, 0, 15, 15, buffer);
        show_count(calls_in_a_second([buffer] { TWLput(2, 0, 0, buffer); }), 110);
    }
    speed_test("TWLclearlayer calls per second", 130, [] { TWLclearlayer(2); });
    wait_key();
}

}  // namespace twl_demo
