// game_loop: the frame loop of a game in C++.
//
// A background drawn once on an off-screen layer; each frame it is copied to
// a work layer, transparent sprites are put on it, and the finished frame is
// copied to the screen at the vertical retrace: one game step per retrace,
// 70 a second. The ship flies while arrow keys are held, Esc ends.
//
//   game_loop                               in a window
//   game_loop --headless --script-text "60 press Right; 100 release Right; 140 capture game_loop.png; 150 tap Esc"
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <tarnwell/run.hpp>
#include <tarnwell/tarnwell.hpp>

namespace {

constexpr int16_t kScreen = 0, kWork = 1, kBackground = 2, kScratch = 3;

// Scan codes of the keys we use.
constexpr uint8_t kEsc = 0x01, kUp = 0x48, kLeft = 0x4B, kRight = 0x4D, kDown = 0x50;

// A sprite buffer: what TWLget captures and TWLput draws.
using Sprite = std::vector<uint8_t>;

// Draws a picture with `draw` on the scratch layer and captures its box
// (0, 0)-(w-1, h-1). Colour 0 is left transparent by TWLput.
template <class Draw>
Sprite make_sprite(int16_t w, int16_t h, Draw draw) {
    TWLclearlayer(kScratch);
    draw();
    Sprite s(TWLsize(0, 0, int16_t(w - 1), int16_t(h - 1)));
    TWLget(kScratch, 0, 0, int16_t(w - 1), int16_t(h - 1), s.data());
    return s;
}

// Colours 200..231: a night sky from dark blue at the top to violet at the horizon.
constexpr int16_t kSky = 200, kSkyColours = 32;

void draw_background() {
    for (int16_t i = 0; i < kSkyColours; ++i) TWLsetcol(int16_t(kSky + i), int16_t(i / 2), 0, int16_t(16 + i));
    TWLgtri(kBackground, 0, 0, kSky, 319, 0, kSky, 0, 199, kSky + kSkyColours - 1);  // shaded down the screen
    TWLgtri(kBackground, 319, 0, kSky, 319, 199, kSky + kSkyColours - 1, 0, 199, kSky + kSkyColours - 1);
    for (int i = 0; i < 60; ++i) TWLpset(kBackground, int16_t(i * 97 % 320), int16_t(i * 61 % 150), 15);  // stars
    TWLboxf(kBackground, 0, 180, 319, 199, 6);  // the ground
}

struct Thing {
    int x, y, dx, dy;
};

// Steers the ship by the arrow keys held this frame (several at once: Up and
// Left together fly up and to the left), through the library's keyboard
// handler, which keeps a table of the keys held down.
void steer(Thing& ship) {
    ship.dx = (TWLkey(kRight) ? 2 : 0) - (TWLkey(kLeft) ? 2 : 0);
    ship.dy = (TWLkey(kDown) ? 2 : 0) - (TWLkey(kUp) ? 2 : 0);
}

// Moves a ball and bounces it off the edges of the area (0, 0)-(w, h).
void move(Thing& t, int w, int h) {
    t.x += t.dx, t.y += t.dy;
    if (t.x < 0 || t.x > w) t.dx = -t.dx, t.x += 2 * t.dx;
    if (t.y < 0 || t.y > h) t.dy = -t.dy, t.y += 2 * t.dy;
}

int game() {
    if (TWLinit(3, 0) != 0) {  // layers 1..3 off-screen
        TWLclose();
        return 1;
    }
    TWLinitvga();

    const Sprite ship = make_sprite(16, 12, [] {
        TWLtri(kScratch, 0, 11, 8, 0, 15, 11, 11);  // a cyan arrow head ...
        TWLboxf(kScratch, 6, 8, 9, 11, 4);          // ... with a red exhaust
    });
    const Sprite ball = make_sprite(9, 9, [] {
        for (int16_t r = 4; r > 0; --r) TWLellipse(kScratch, 4, 4, r, r, int16_t(40 + r));
        TWLpset(kScratch, 4, 4, 15);
    });
    draw_background();
    TWLsettransput();  // colour 0 of a sprite shows what lies below
    TWLinstallkeyboard();  // held keys from now on (the BIOS keyboard gets none)

    Thing player{152, 160, 0, 0};
    std::vector<Thing> balls;
    for (int i = 0; i < 8; ++i) balls.push_back({20 + i * 35, 20 + i * 13, 1 + i % 3, 1 + (i + 1) % 2});

    for (uint32_t frame = 0; !TWLkey(kEsc); ++frame) {
        steer(player);
        player.x = std::clamp(player.x + player.dx, 0, 319 - 15);  // the ship stays above the ground
        player.y = std::clamp(player.y + player.dy, 0, 179 - 11);
        for (Thing& b : balls) move(b, 319 - 9, 179 - 9);

        TWLcopylayer(kBackground, kWork);  // a fresh background ...
        for (const Thing& b : balls) TWLput(kWork, int16_t(b.x), int16_t(b.y), ball.data());
        TWLput(kWork, int16_t(player.x), int16_t(player.y), ship.data());  // ... the sprites on it ...
        TWLprint(kWork, "frame " + std::to_string(frame), 4, 186, 15);  // C++ forms take strings
        TWLwait(1);                        // ... and at the retrace
        TWLcopylayer(kWork, kScreen);      // the whole frame at once
    }
    TWLremovekeyboard();
    TWLclose();
    TWLinittext();
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return twl::run(game, "Tarnwell game loop", argc, argv); }
