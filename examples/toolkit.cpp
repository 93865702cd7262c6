// toolkit: a small game on the toolkit (<tarnwell/kit.hpp>): catch the
// falling stars with the ship. Its sprites come from a sheet in a PNG file,
// its font from a font file, its shadow through a blender map built from
// the palette, its chime from a 16-bit stereo WAV at 44,100 Hz, and its
// high score is kept in a file on drive C:. Left and Right steer, Space
// pauses, Esc ends.
//
//   toolkit --data build/data
//   toolkit --data build/data --headless --script-text "100 press Left; 160 release Left; 300 capture toolkit.png; 310 tap Esc"
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <tarnwell/kit.hpp>
#include <tarnwell/run.hpp>
#include <tarnwell/tarnwell.hpp>

namespace {

constexpr int16_t kScreen = 0, kWork = 1, kBackground = 2;
constexpr uint8_t kEsc = 0x01, kSpace = 0x39, kLeft = 0x4B, kRight = 0x4D;
constexpr int kShipY = 170, kFrame = 16;

struct Star {
    int x, y, speed, turn;
};

// The next star, from a little generator of our own so that every run is the same.
Star new_star(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return {int(seed >> 8) % (320 - kFrame), -kFrame, 1 + int(seed >> 4) % 2, int(seed) & 7};
}

void draw_background() {
    for (int16_t y = 0; y < 200; ++y) TWLline(kBackground, 0, y, 319, y, int16_t(16 + y / 13));  // greys of the default palette
    TWLboxf(kBackground, 0, 188, 319, 199, 2);
}

int game() {
    if (TWLinit(2, 1) != 0 || TWLinitbmap() != 0) {
        TWLclose();
        return 1;
    }
    TWLinitvga();
    const bool sound = twl::TWLinstallsound(4, -1, -1, -1) == 0;
    if (sound) TWLsetfrequency(22050);

    twl::Picture sheet;
    std::vector<twl::Sprite> frames;
    if (twl::load_picture("SHIPS.PNG", sheet) != twl::Status::ok || twl::cut_frames(sheet, kFrame, kFrame, frames) != twl::Status::ok) {
        TWLclose();
        return 3;
    }
    TWLsetpal(sheet.palette.data());
    twl::load_font("HITECH.FNT");  // the built-in font stays if there is none
    static twl::BlendMap shade;    // the ship's shadow: half dark over whatever lies below
    twl::light_map(sheet.palette, 0, 0, 0, shade);
    for (int f = 1; f < 256; ++f) std::copy_n(&shade[size_t(128 * 256)], 256, &shade[size_t(f * 256)]);
    twl::install_map(shade);
    const bool chime = sound && twl::load_sound(1, "CHIME.WAV") == twl::Status::ok;

    std::vector<uint8_t> best{0, 0};
    twl::read_file("HISCORE.DAT", best);  // none yet: 0
    best.resize(2);
    const int high = best[0] | best[1] << 8;

    draw_background();
    TWLsettransput();
    TWLinstallkeyboard();
    twl::Presses presses;
    int ship = 152, score = 0;
    bool paused = false;
    uint32_t seed = 7;
    std::vector<Star> stars;
    for (uint32_t tick = 0; !presses.key_pressed(kEsc); ++tick) {
        if (presses.key_pressed(kSpace)) paused = !paused;
        if (!paused) {
            ship = std::clamp(ship + (TWLkey(kRight) ? 3 : 0) - (TWLkey(kLeft) ? 3 : 0), 0, 319 - kFrame);
            if (tick % 40 == 0) stars.push_back(new_star(seed));
            for (Star& s : stars) s.y += s.speed;
            auto caught = [&](const Star& s) { return s.y + kFrame > kShipY && s.y < kShipY + kFrame && std::abs(s.x - ship) < kFrame; };
            const size_t before = stars.size();
            std::erase_if(stars, caught);
            score += int(before - stars.size());
            if (chime && stars.size() < before) TWLplaysound(1, 1, 0);
            std::erase_if(stars, [](const Star& s) { return s.y > 200; });
        }
        TWLcopylayer(kBackground, kWork);
        for (const Star& s : stars) TWLput(kWork, int16_t(s.x), int16_t(s.y), frames[size_t(1 + (s.turn + int(tick) / 6) % 7)].data());
        TWLbput(kWork, int16_t(ship + 3), int16_t(kShipY + 4), frames[0].data());  // the shadow
        TWLput(kWork, int16_t(ship), int16_t(kShipY), frames[0].data());
        TWLprint(kWork, "score " + std::to_string(score) + "   best " + std::to_string(std::max(score, high)) + (paused ? "   paused" : ""),
                 4, 190, 15);
        TWLwait(1);
        TWLcopylayer(kWork, kScreen);
    }
    if (score > high) twl::write_file("HISCORE.DAT", std::vector<uint8_t>{uint8_t(score), uint8_t(score >> 8)});
    TWLremovekeyboard();
    TWLclose();
    TWLinittext();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return twl::run(game, "Tarnwell toolkit", argc, argv, {.data_files = {"ships.png", "chime.wav", "hitech.fnt"}});
}
