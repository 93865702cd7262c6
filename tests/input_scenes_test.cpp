// The keyboard, joystick and mouse scenes as a person sees them: the demo
// runs headless with a script of keys, stick and mouse events, and frames
// are looked at in video memory as shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "demo/startup.h"
#include "host/headless/headless.h"
#include "pc/machine.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
const std::string kData = TWL_BINARY_DIR "/data";

// The menu waits for keys from frame 400; these reach each scene.
const std::string kKeyboardScene = "400 tap Down; 402 tap Enter; 420 tap Enter;";
const std::string kJoystickScene = "400 tap Down; 402 tap Enter; 420 tap Down; 422 tap Enter;";
const std::string kMouseScene = "400 tap Down; 402 tap Enter; 420 tap Down; 422 tap Down; 424 tap Enter;";

using Screen = std::vector<uint8_t>;  // 64,000 pixels

// Runs the scripted demo and keeps the pixels of the frames asked for.
class Recorder final : public pc::FrontEnd {
public:
    Recorder(const std::string& script, std::set<uint64_t> frames) : script_(script), wanted_(std::move(frames)) {}
    void present(const pc::Frame& f) override {
        script_.present(f);
        if (wanted_.count(f.number)) shots[f.number].assign(f.pixels, f.pixels + 64000);
    }
    void pump(pc::Machine& m) override { script_.pump(m); }
    std::map<uint64_t, Screen> shots;

private:
    host::HeadlessFrontEnd script_;
    std::set<uint64_t> wanted_;
};

struct SceneRun {
    SceneRun(const std::string& script, std::set<uint64_t> frames, pc::MachineConfig cfg = {}, const std::string& data = kData)
        : recorder(script + "; 2000 quit", std::move(frames)) {
        cfg.disk.drives = {pc::DriveConfig{'C', data}};
        machine = std::make_unique<pc::Machine>(cfg);
        machine->set_front_end(&recorder);
        twl::Program program(*machine);
        try {
            twl_demo::program();
        } catch (const pc::PowerOff&) {
        }
        rom.assign(machine->memory().at(pc::kRomSeg, pc::kRomFontOff), machine->memory().at(pc::kRomSeg, pc::kRomFontOff) + 1024);
    }
    const Screen& at(uint64_t frame) {
        EXPECT_TRUE(recorder.shots.count(frame)) << "frame " << frame << " was not shown";
        return recorder.shots[frame];
    }
    // The text drawn at (x, y) in the ROM font, `ink` on `paper`.
    bool text_at(uint64_t frame, int x, int y, const std::string& text, uint8_t ink, uint8_t paper) {
        const Screen& s = at(frame);
        for (size_t i = 0; i < text.size(); ++i)
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) {
                    const bool on = rom[uint8_t(text[i]) * 8 + r] & (0x80 >> c);
                    if (s[320 * (y + r) + x + 8 * int(i) + c] != (on ? ink : paper)) return false;
                }
        return true;
    }
    Recorder recorder;
    std::unique_ptr<pc::Machine> machine;
    std::vector<uint8_t> rom;
};

struct Place {
    int x, y;
    bool operator==(const Place&) const = default;
    bool operator<(const Place& o) const { return y != o.y ? y < o.y : x < o.x; }
};

// The 16x16 boxes of the scenes: outline 230, then `ring` one pixel in, then
// `inside` (0: anything inside).
std::vector<Place> boxes(const Screen& s, uint8_t ring, uint8_t inside) {
    std::vector<Place> found;
    auto px = [&](int x, int y) { return s[320 * y + x]; };
    for (int y = 0; y + 15 < 200; ++y)
        for (int x = 0; x + 15 < 320; ++x)
            if (px(x, y) == 230 && px(x + 15, y + 15) == 230 && px(x + 15, y) == 230 && px(x, y + 15) == 230 &&
                px(x + 1, y + 1) == ring && px(x + 14, y + 14) == ring && (inside == 0 || px(x + 2, y + 2) == inside))
                found.push_back({x, y});
    return found;
}
std::vector<Place> sprites(const Screen& s) { return boxes(s, 220, 200); }

TEST(KeyboardScene, BothSpritesMoveAtOnceAndStopAtTheEdgesWithTheirLabels) {
    SceneRun run(kKeyboardScene + "450 press Right; 450 press A; 480 release Right; 480 release A;"
                                  "490 press Right; 490 press S; 690 release Right; 690 release S;"
                                  "700 press Down; 700 press D; 900 release Down; 900 release D;"
                                  "910 press Esc; 915 release Esc; 930 tap Down; 932 tap Enter",
                 {449, 460, 470, 489, 689, 905, 980});
    ASSERT_EQ(sprites(run.at(449)), (std::vector<Place>{{100, 50}, {200, 50}}));
    const std::vector<Place> a = sprites(run.at(460)), b = sprites(run.at(470));
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    // Sprite 1 right and sprite 2 left in the same frames, 2 pixels a frame each.
    EXPECT_EQ(b[0].x - a[0].x, 20);
    EXPECT_EQ(b[1].x - a[1].x, -20);
    // Against the edges: sprite 1 at x 304, sprite 2 at y 184, then both in the corner.
    const std::vector<Place> edge = sprites(run.at(689));
    ASSERT_EQ(edge.size(), 2u);
    EXPECT_EQ(edge[0], (Place{304, 50}));
    EXPECT_EQ(edge[1].y, 184);
    EXPECT_EQ(sprites(run.at(905)), (std::vector<Place>{{304, 184}})) << "sprite 2 over sprite 1";
    // The labels sit 4 pixels inside their sprites, even against the edges.
    EXPECT_TRUE(run.text_at(689, 308, 54, "1", 223, 200));
    EXPECT_TRUE(run.text_at(689, edge[1].x + 4, 188, "2", 223, 200));
    // After Esc the menu reads keys again: Down and Enter start the joystick scene.
    EXPECT_EQ(boxes(run.at(980), 220, 220), (std::vector<Place>{{100, 50}}));
}

TEST(KeyboardScene, OtherKeysDoNothingAndAreNotLeftForTheMenu) {
    // Enter, Q and F1 in the scene; then Esc, Up ("Return to Main") and Enter.
    SceneRun run(kKeyboardScene + "450 tap Enter; 452 tap Q; 454 tap F1; 470 press Esc; 475 release Esc;"
                                  "490 tap Up; 500 tap Enter",
                 {469, 495, 530});
    EXPECT_EQ(sprites(run.at(469)), (std::vector<Place>{{100, 50}, {200, 50}}));
    // A left-over Enter would have started the scene again at once.
    EXPECT_TRUE(sprites(run.at(495)).empty());
    EXPECT_TRUE(sprites(run.at(530)).empty());
    pc::Memory& mem = run.machine->memory();
    EXPECT_EQ(mem.read16(pc::kBiosDataSeg, pc::kBdaKeyHead), mem.read16(pc::kBiosDataSeg, pc::kBdaKeyTail)) << "nothing typed is waiting";
}

TEST(JoystickScene, TheBoxFollowsTheStickAndChangesColourOnlyWhileAButtonIsHeld) {
    SceneRun run(kJoystickScene + "450 stick 0 100 0; 470 stick 0 -100 100; 480 stick 0 0 0;"
                                  "485 stick-press 0 1; 488 stick-release 0 1; 495 stick-press 0 0; 496 stick-release 0 0;"
                                  "500 tap Space",
                 {449, 460, 470, 473, 478, 486, 487, 489, 490, 496, 497, 498});
    EXPECT_EQ(boxes(run.at(449), 220, 220), (std::vector<Place>{{100, 50}}));
    const std::vector<Place> a = boxes(run.at(460), 220, 220), b = boxes(run.at(470), 220, 220);
    const std::vector<Place> c = boxes(run.at(473), 220, 220), d = boxes(run.at(478), 220, 220);
    ASSERT_TRUE(a.size() == 1 && b.size() == 1 && c.size() == 1 && d.size() == 1);
    EXPECT_EQ(b[0], (Place{a[0].x + 20, 50})) << "pushed right: 2 pixels a frame";
    EXPECT_EQ(d[0].x - c[0].x, -10) << "left and down together";
    EXPECT_EQ(d[0].y - c[0].y, 10);
    // Colour 130 exactly in the frames drawn while a button is held.
    for (uint64_t f : {486, 490, 496, 498}) EXPECT_EQ(boxes(run.at(f), 220, 220).size(), 1u) << "frame " << f;
    for (uint64_t f : {487, 489, 497}) EXPECT_EQ(boxes(run.at(f), 130, 130).size(), 1u) << "frame " << f;
}

TEST(JoystickScene, WithoutAStickTheMenuComesStraightBack) {
    pc::MachineConfig cfg;
    cfg.gameport.sticks = 0;
    SceneRun run(kJoystickScene + "430 tap Down", {440, 460}, cfg);
    EXPECT_TRUE(boxes(run.at(440), 0, 0).empty() && boxes(run.at(440), 220, 220).empty());
}

// The pointer image of "hand.cur" or the arrow drawn at (x, y): the pixels
// the screen mask clears, each 0 or inverted to 255 by the pointer mask.
int pointer_mismatches(const Screen& s, const std::vector<uint16_t>& masks, int x, int y) {
    int wrong = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            const uint16_t bit = uint16_t(0x8000 >> c);
            if (masks[r] & bit || x + c >= 320 || y + r >= 200) continue;
            wrong += s[320 * (y + r) + x + c] != ((masks[16 + r] & bit) ? 255 : 0);
        }
    return wrong;
}

std::vector<uint16_t> hand_cursor() {
    std::ifstream in(kData + "/hand.cur", std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint16_t> w(32);
    for (int i = 0; i < 32; ++i) w[size_t(i)] = uint16_t(b.at(size_t(2 * i)) | b.at(size_t(2 * i + 1)) << 8);
    return w;
}
const std::vector<uint16_t> kArrow = {
    0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x007F, 0x0FFF, 0xBFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
    0x7F80, 0x7000, 0x4000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000};

const std::string kMouseScript = kMouseScene +
    "460 mouse-to 319 120; 462 mouse-press left; 471 mouse-release left; 472 mouse-to 100 150;"
    "490 tap Space; 500 mouse-by 3000 3000; 510 mouse-by -3000 -3000; 520 tap Space;"
    "530 mouse-to 160 120";

TEST(MouseScene, ReadOutsBoundariesAndTheHandCursor) {
    SceneRun run(kMouseScript, {470, 480, 495, 505, 515, 540});
    EXPECT_TRUE(run.text_at(470, 10, 10, "X:  319 ", 230, 220));
    EXPECT_TRUE(run.text_at(470, 10, 18, "Y:  120 ", 230, 220));
    EXPECT_TRUE(run.text_at(470, 10, 26, "Lb: -1 ", 230, 220));
    EXPECT_TRUE(run.text_at(470, 10, 34, "Rb:  0 ", 230, 220));
    EXPECT_TRUE(run.text_at(480, 10, 10, "X:  100 ", 230, 220));
    EXPECT_TRUE(run.text_at(480, 10, 26, "Lb:  0 ", 230, 220));
    // "Set boundaries": the pointer starts at (100, 100) and stays in the box.
    EXPECT_EQ(pointer_mismatches(run.at(495), kArrow, 100, 100), 0);
    EXPECT_EQ(pointer_mismatches(run.at(505), kArrow, 269, 150), 0) << "pushed right and down";
    EXPECT_EQ(pointer_mismatches(run.at(515), kArrow, 50, 50), 0) << "pushed left and up";
    // "Set Cursor": the hand from the file.
    EXPECT_EQ(pointer_mismatches(run.at(540), hand_cursor(), 160, 120), 0);
    EXPECT_NE(pointer_mismatches(run.at(540), kArrow, 160, 120), 0);
}

TEST(MouseScene, WithoutHandCurTheArrowStays) {
    twl_testing::TempDir dir;
    for (const char* f : {"twl.bmp", "hitech.fnt", "demo2.pal"}) fs::copy_file(kData + "/" + f, dir.path / f);
    dir.write("hand.cur", std::string(40, '\xFF'));  // short: not an image
    SceneRun short_file(kMouseScript, {540}, {}, dir.path.string());
    EXPECT_EQ(pointer_mismatches(short_file.at(540), kArrow, 160, 120), 0);
    fs::remove(dir.path / "hand.cur");
    SceneRun missing(kMouseScript, {540}, {}, dir.path.string());
    EXPECT_EQ(pointer_mismatches(missing.at(540), kArrow, 160, 120), 0);
}

}  // namespace
