/*
 * Runs four stages over one shared set of sprites; they differ in the put routine, the starting
 * count and what changes per frame. scene_sprites first sets a blue ramp, captures the sprite from
 * layer 2 and draws the background on layer 3. Each frame is then built on layer 2 and copied to
 * layer 0. Places and steps live in the program state, so they carry over from stage to stage.
 */
#include "demo/scene_sprites.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <tarnwell/tarnwell.hpp>

#include "demo/caption.h"
#include "demo/facilities.h"
#include "demo/program_state.h"
#include "demo/title.h"

namespace twl_demo {

namespace {

constexpr int16_t kCaptionColour = 230;
constexpr int kMost = 49;  // sprite 50 is made but never drawn

// Five nested square outlines, 21 x 21, with a hole of colour 0.
void make_sprite(std::vector<int16_t>& buffer) {
    TWLclearlayer(2);
    // i = 1 gives corners 0 and 20 in colour 57, i = 5 gives corners 4 and 16 in colour 33.
    for (int16_t i = 1; i <= 5; ++i) TWLbox(2, int16_t(i - 1), int16_t(i - 1), int16_t(21 - i), int16_t(21 - i), int16_t(63 - 6 * i));
    TWLget(2, 0, 0, 20, 20, reinterpret_cast<uint8_t*>(buffer.data()));
}

// Layer 3: black rows 0..19, then lines darkest to brightest blue.
void make_background() {
    TWLclearlayer(3);
    // The colour rises every third row: 20 and 21 get 0, 22 to 24 get 1, and 199 gets 60. TWLline
    // clips the rows from 200 on.
    for (int16_t y = 20; y <= 209; ++y) TWLline(3, 0, y, 319, y, int16_t((y - 20 + 1) / 3));
}

// Sprites without a step get a place and a step; the others keep theirs.
void place_sprites(std::array<SpriteRecord, 51>& sprites) {
    for (int i = 1; i <= 50; ++i) {
        SpriteRecord& s = sprites[i];
        // Both steps must be nonzero, or the sprite would stand still along one axis; a single
        // zero draws all four values again.
        while (s.x_step == 0 || s.y_step == 0) {
            s.x_step = random_below(3);
            s.y_step = random_below(3);
            s.x = random_below(319);
            s.y = random_below(199);
        }
    }
}

void move(SpriteRecord& s) {
    s.x = int16_t(s.x + s.x_step);
    s.y = int16_t(s.y + s.y_step);
    if (s.x < 0 || s.x > 319) s.x_step = int16_t(-s.x_step);
    if (s.y < 0 || s.y > 199) s.y_step = int16_t(-s.y_step);
}

// One stage: frames until Enter or Escape. `step` runs at the top of each
// frame, `put(x, y)` draws one sprite on layer 2.
template <typename Step, typename Put>
void stage(int count, const char* heading, Step step, Put put) {
    std::array<SpriteRecord, 51>& sprites = program_state().sprites;
    const std::string arrows = std::string("\x18 & \x19") + " to change amount";
    for (;;) {
        step();
        const std::string key = inkey();
        // The length is given because the key strings begin with a zero byte, which would
        // otherwise end them.
        if (key == std::string("\0P", 2)) --count;
        if (key == std::string("\0H", 2)) ++count;
        // A starting count of 50 becomes 49 in the first frame.
        count = std::clamp(count, 1, kMost);
        TWLcopylayer(3, 2);
        caption(2, heading, 10, 2, kCaptionColour);
        caption(2, arrows, 20, 2, kCaptionColour);
        for (int i = 1; i <= count; ++i) {
            put(sprites[i].x, sprites[i].y);
            // Sprites above count are neither drawn nor moved; they go on from where they stopped.
            move(sprites[i]);
        }
        TWLcopylayer(2, 0);
        TWLwait(1);
        if (key == "\x1b" || key == "\r") return;
    }
}

}  // namespace

void scene_sprites() {
    TWLclearlayer(0);
    for (int16_t i = 1; i <= 63; ++i) TWLsetcol(i, 0, 0, i);
    std::vector<int16_t> sprite(1001);
    make_sprite(sprite);
    const uint8_t* buffer = reinterpret_cast<const uint8_t*>(sprite.data());
    make_background();
    place_sprites(program_state().sprites);

    auto none = [] {};
    stage(50, "Sprite Handling Demo", none, [&](int16_t x, int16_t y) { TWLput(2, x, y, buffer); });
    int16_t angle = 0;
    stage(50, "Sprite Handling Demo:Rotation", [&] { angle = int16_t(angle + 4); },
          [&](int16_t x, int16_t y) { TWLrput(2, x, y, buffer, angle, 80); });
    int16_t size = 10, size_step = 2;
    stage(10, "Sprite Handling Demo:Scaling",
          [&] {
              // From 10 the size climbs to 52, turns, falls to 8 and turns again.
              size = int16_t(size + size_step);
              if (size < 10 || size > 50) size_step = int16_t(-size_step);
          },
          [&](int16_t x, int16_t y) { TWLsput(2, x, y, buffer, size, size); });
    stage(50, "Sprite Handling Demo:FastPutting", none, [&](int16_t x, int16_t y) { TWLfput(2, x, y, buffer); });

    TWLclearpal();
    TWLcopylayer(1, 0);
    TWLfadein(title_palette());
}

}  // namespace twl_demo
