// The graphical scenes as a person at the monitor sees them: each frame the
// program shows is compared with the picture the scene's rules give, and
// after each scene the menu comes back in the title colours and still works.
#include <functional>
#include <map>

#include "core/state.h"
#include "demo/caption.h"
#include "demo/program_state.h"
#include "demo/scene_gouraud.h"
#include "demo_player.h"
#include "host/headless/headless.h"
#include "temp_dir.h"

namespace {

using namespace demo_player;

enum Entry { kSprites = 1, kScrolling = 2, kClipping = 4, kBlending = 5, kGouraud = 6 };

// In the graphical menu (highlight on its first entry): chooses `entry`.
void choose(Player& p, int entry, Player::Check on_enter = {}) {
    for (int i = 1; i < entry; ++i) p.type("Down", {}, 2);
    p.type("Enter", std::move(on_enter));
}

void expect_graphical_menu(pc::Machine& m) {
    EXPECT_EQ(m.vga().dac(), title_colours());
    expect_centred(m, "\x11 Grapical Capabilities Menu \x10", 50, true, 220);
    expect_centred(m, "Sprite Handling", 80, true, 220);
    expect_centred(m, "Clipping", 125, false, 180);
}

// Back in the graphical menu `settle` frames after a scene's last key (its
// fades done): checks it, then leaves through "Return to Main" and "Exit to
// DOS".
void back_in_menu_then_exit(Player& p, Player::Check also = {}, int settle = 80) {
    p.type("Up", [also](pc::Machine& m) {
        expect_graphical_menu(m);
        if (also) also(m);
    }, settle);
    p.type("Enter");  // "Return to Main"
    p.type("Up");
    p.type("Enter");  // "Exit to DOS"
}

void run_to_the_end(DemoRun& run) {
    ASSERT_TRUE(run.go()) << "the program did not end";
    EXPECT_TRUE(run.player.actions.empty()) << run.player.actions.size() << " keys never typed";
}

Palette dac_of(const pc::Frame& f) {
    Palette p;
    std::copy(f.dac, f.dac + 768, p.begin());
    return p;
}

// ---- "Blender Maps" ----

// The colour the library's nearest-colour search gives for (r, g, b) in `pal`:
// the last colour none of whose components is farther than the best so far.
int find_colour(const Palette& pal, int r, int g, int b) {
    int best[3] = {64, 64, 64}, found = 0;
    const int want[3] = {r, g, b};
    for (int c = 0; c < 256; ++c) {
        int d[3];
        for (int k = 0; k < 3; ++k) d[k] = std::abs(pal[3 * c + k] - want[k]);
        if (d[0] <= best[0] && d[1] <= best[1] && d[2] <= best[2]) {
            found = c;
            std::copy(d, d + 3, best);
        }
    }
    return found;
}

// What the scene should show, worked out from the colours it sets.
struct BlendModel {
    BlendModel(pc::Machine& m, const Palette& colours) : dac(colours) {
        tint[0] = 1;  // the entry the scene leaves alone
        for (int i = 1; i < 256; ++i) {
            const int sum = dac[3 * i] + dac[3 * i + 1] + dac[3 * i + 2];
            tint[i] = uint8_t(find_colour(dac, 0, 0, (sum + 1) / 3));
        }
        const uint8_t* rom = m.memory().at(pc::kRomSeg, pc::kRomFontOff);
        const std::string text = "TWL BLEND";
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 73; ++c) {
                const int k = (c - 1) / 8;
                letters[r][c] = r >= 1 && c >= 1 && k < int(text.size()) && (rom[8 * uint8_t(text[k]) + r - 1] & (0x80 >> (c - 1) % 8));
            }
    }

    // The frame of the crossing at step i: label B (plate 163) at 260 - i,
    // label A (plate 1) at i through the map's rows 1 and 15 (15 untouched).
    Picture crossing(int i) const {
        Picture p(64000, 0);
        auto each = [&](int x, auto draw) {
            for (int r = 0; r < 9; ++r)
                for (int c = 0; c < 73; ++c)
                    if (x + c >= 0 && x + c < 320) draw(p[320 * (100 + r) + x + c], letters[r][c]);
        };
        each(260 - i, [](uint8_t& px, bool letter) { px = letter ? 15 : 163; });
        each(i, [this](uint8_t& px, bool letter) { px = letter ? 15 : tint[px]; });
        return p;
    }

    Palette dac;
    std::array<uint8_t, 256> tint;
    bool letters[9][73];
};

// Steps -72 to 320 are drawn, each shown at the retrace after it; the screen
// is cleared straight after the last, which is never shown.
constexpr int kShownSteps = 392;

struct BlendRun : DemoRun {
    explicit BlendRun(const std::string& data = kData) : DemoRun(data) {
        player.watch = [this](const pc::Frame& f) {
            if (!model || f.text_mode || step > kShownSteps) return;
            if (picture(f.pixels) == model->crossing(-72 + step)) ++step;
            else if (step > 0 && step < kShownSteps) ++stray;
        };
    }

    // One visit: the crossing watched frame by frame, then the lines and the
    // tinted box over them, checked before the key that ends the scene.
    void visit(const Palette& colours) {
        choose(player, kBlending, [this, colours](pc::Machine& m) {
            model = std::make_unique<BlendModel>(m, colours);
            step = stray = 0;
        });
        player.type("Space", [this](pc::Machine& m) {
            EXPECT_EQ(step, kShownSteps) << "crossing frames shown in order";
            EXPECT_EQ(stray, 0) << "other frames during the crossing";
            EXPECT_EQ(m.vga().dac(), model->dac);
            const uint8_t* row = m.memory().at(twl::state().bmap_seg, 0) + 256;
            for (int i = 0; i < 256; ++i) ASSERT_EQ(row[i], model->tint[i]) << "map entry (1, " << i << ")";

            const Picture lines = layer_pixels(m, twl::state().page_handle, 3);
            expect_figures(lines.data(), 254, 20000, "the lines");
            Picture want = lines;
            for (int y = 50; y <= 149; ++y)
                for (int x = 50; x <= 269; ++x) {
                    const bool edge = x == 50 || x == 269 || y == 50 || y == 149;
                    want[320 * y + x] = edge ? 15 : model->tint[lines[320 * y + x]];
                }
            EXPECT_TRUE(picture(screen(m)) == want) << "the box tints exactly the lines under it";
            expect_centred(m, "Transparencey can be achived", 10, false, 15);
        }, 500);
    }

    std::unique_ptr<BlendModel> model;
    int step = 0, stray = 0;
};

TEST(BlendScene, LabelsCrossThroughTheTintAndTheBoxTintsTheLinesOnEveryVisit) {
    BlendRun run;
    std::vector<uint8_t> file = read_bytes(kData + "/demo2.pal");
    ASSERT_EQ(file.size(), 768u);
    Palette colours;
    std::copy(file.begin(), file.end(), colours.begin());
    run.player.type("Enter");  // "Graphical Demos"
    run.visit(colours);
    run.player.type("Up", expect_graphical_menu, 80);  // back, the highlight on entry 1
    run.player.type("Down");
    run.visit(colours);  // the same tint row again
    back_in_menu_then_exit(run.player);
    run_to_the_end(run);
}

// A missing or short palette file: the colours it holds whole are set, the
// others keep the title colours, and the scene runs as ever.
class BlendWithoutItsPalette : public ::testing::TestWithParam<int> {};

TEST_P(BlendWithoutItsPalette, KeepsTheColoursNotRead) {
    const int bytes = GetParam();
    twl_testing::TempDir dir;
    fs::copy_file(kData + "/twl.bmp", dir.path / "twl.bmp");
    const std::vector<uint8_t> file = read_bytes(kData + "/demo2.pal");
    if (bytes >= 0) dir.write("demo2.pal", std::string(file.begin(), file.begin() + bytes));
    Palette colours = title_colours();
    for (int c = 0; 3 * c + 2 < bytes; ++c) std::copy(&file[3 * c], &file[3 * c + 3], &colours[3 * c]);

    BlendRun run(dir.path.string());
    run.player.type("Enter");
    run.visit(colours);
    back_in_menu_then_exit(run.player);
    run_to_the_end(run);
}

INSTANTIATE_TEST_SUITE_P(Files, BlendWithoutItsPalette, ::testing::Values(-1, 0, 100));

// ---- "Clipping" ----

TEST(ClipScene, CreditsRiseOneRowPerStepInsideTheClipBoxThenTheWholeLayerClipsAgain) {
    DemoRun run;
    Player& p = run.player;
    const std::string_view credits[10] = {"-----------------------------", " Tarnwell ", "", "Clipping Demo !", "",
                                          "Great for scrolling credits!", "", "To end the demo hit a key", "",
                                          "-----------------------------"};
    // The distinct pictures the scene should show, in order, each with the
    // number of offsets it stands for.
    std::vector<size_t> hashes;
    std::vector<int> span;
    size_t second_pass = 0;
    auto hash = [](const uint8_t* px) { return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(px), 64000)); };
    int step = -1, stray = 0;
    std::vector<uint64_t> first_seen;
    p.watch = [&](const pc::Frame& f) {
        if (hashes.empty() || f.text_mode) return;
        const size_t h = hash(f.pixels);
        if (step < 0) {
            if (h == hashes[0]) step = 0, first_seen.push_back(f.number);
        } else if (h != hashes[size_t(step)]) {
            if (size_t(step) + 1 < hashes.size() && h == hashes[size_t(step) + 1]) ++step, first_seen.push_back(f.number);
            else ++stray;
        }
    };
    p.type("Enter");
    choose(p, kClipping, [&](pc::Machine& m) {
        Picture base = layer_pixels(m, twl::state().page_handle, 1);
        draw_caption(m, base, "Clipping Demo", 10, false, 230);
        std::vector<int> offsets;
        for (int o = 160; o > -80; --o) offsets.push_back(o);
        const size_t first_pass = offsets.size();
        for (int o = 150; o > -80; --o) offsets.push_back(o);
        // The credits at offset 0 drawn once on a tall sheet (row r of the
        // sheet is row r - 100 of the layer), then laid over the base at
        // each offset through the clip box.
        Picture sheet(320 * 300, 0);
        for (int i = 1; i <= 10; ++i) draw_caption(m, sheet, credits[i - 1], 10 * i + 100, false, 220, 0, 299);
        hashes.push_back(hash(base.data()));
        span.push_back(0);
        for (size_t k = 0; k < offsets.size(); ++k) {
            Picture pic = base;
            for (int y = 40; y <= 159; ++y) {
                const int r = y - offsets[k] + 100;
                if (r < 0 || r >= 300) continue;
                for (int x = 0; x < 320; ++x)
                    if (sheet[320 * r + x]) pic[320 * y + x] = sheet[320 * r + x];
            }
            if (hash(pic.data()) != hashes.back()) {
                hashes.push_back(hash(pic.data()));
                span.push_back(0);
                if (k >= first_pass && !second_pass) second_pass = hashes.size() - 1;
            }
            ++span.back();
        }
    });
    p.type("Space", [&](pc::Machine& m) {
        hashes.clear();  // the scene ends with this key
        EXPECT_EQ(stray, 0) << "frames that are not the credits at the next offset";
        ASSERT_GT(second_pass, 0u);
        EXPECT_GE(size_t(step), second_pass + 10) << "the credits start again from below";
        // Three retraces per offset.
        for (int k = 1; k + 1 < step; ++k) ASSERT_EQ(first_seen[k + 1] - first_seen[k], uint64_t(3 * span[k])) << k;
        EXPECT_EQ(twl::state().clip_top, 40);
        expect_centred(m, "Clipping Demo", 10, false, 230);
    }, 800);
    back_in_menu_then_exit(p, [](pc::Machine& m) {
        const twl::State& s = twl::state();
        EXPECT_EQ(s.clip_left, 0);
        EXPECT_EQ(s.clip_top, 0);
        EXPECT_EQ(s.clip_right, 319);
        EXPECT_EQ(s.clip_bottom, 199);
        TWLpset(0, 0, 0, 77);
        EXPECT_EQ(screen(m)[0], 77);
    });
    run_to_the_end(run);
}

// ---- "Scrolling & Palette" ----

// The scrolling as the scene's rules give it, one step per frame.
struct ScrollModel {
    explicit ScrollModel(const Picture& title) : title(title), middle(title), sides(title) {
        for (int y = 0; y < 200; ++y) std::fill(&sides[320 * y + 50], &sides[320 * y + 270], 0);
    }
    void step() {
        // Up one row, the two old top rows put at the bottom.
        Picture m = middle;
        std::copy(middle.begin() + 320, middle.end(), m.begin());
        std::copy(middle.begin(), middle.begin() + 640, m.begin() + 320 * 198);
        // Down three rows, the four old bottom rows put at the top.
        Picture s = sides;
        std::copy(sides.begin(), sides.end() - 960, s.begin() + 960);
        std::copy(sides.begin() + 320 * 196, sides.end(), s.begin());
        for (int i = 0; i < 64000; ++i)
            if (s[i]) m[i] = s[i];
        middle = m;
        sides = s;
    }
    Picture shown(pc::Machine& mach, std::string_view text) const {
        Picture p = middle;
        draw_caption(mach, p, text, 90, true, 200);
        return p;
    }
    Picture title, middle, sides;
};

class ScrollScene : public ::testing::TestWithParam<int> {};

TEST_P(ScrollScene, BandsScrollTwoRetracesAStepThenFadeToWhiteAndTheColoursComeBackExactly) {
    const int key_after = GetParam();
    DemoRun run;
    Player& p = run.player;
    std::unique_ptr<ScrollModel> model;
    int steps = 0, fading_steps = 0, stray = 0;
    bool started = false, ended = false;
    std::string_view text = "Multi-Directional Scrolling";
    std::vector<uint64_t> first_seen;
    std::vector<Palette> dacs_after;  // from the end of the scrolling on
    p.watch = [&](const pc::Frame& f) {
        if (!model || f.text_mode) return;
        if (ended) return dacs_after.push_back(dac_of(f));
        const Picture now = picture(f.pixels);
        if (!started) {
            started = now == model->title;
            return;
        }
        if (now == (steps ? model->shown(*run.machine, text) : model->title)) return;
        if (steps > 0 && now == model->title) {
            ended = true;
            dacs_after.push_back(dac_of(f));
            return;
        }
        ScrollModel next = *model;
        next.step();
        if (text != "Palette handling" && now != next.shown(*run.machine, text)) text = "Palette handling";
        if (now == next.shown(*run.machine, text)) {
            *model = next;
            ++steps;
            fading_steps += text == "Palette handling";
            first_seen.push_back(f.number);
        } else {
            ++stray;
        }
    };
    p.type("Enter");
    choose(p, kScrolling, [&](pc::Machine& m) { model = std::make_unique<ScrollModel>(layer_pixels(m, twl::state().page_handle, 1)); });
    p.type("Space", {}, key_after);
    back_in_menu_then_exit(p, {}, 700);
    run_to_the_end(run);

    EXPECT_EQ(stray, 0);
    ASSERT_TRUE(ended);
    EXPECT_EQ(fading_steps, 62) << "63 steps from the key's on, the first still under the first caption";
    if (key_after == 0) EXPECT_EQ(steps, 63);
    else EXPECT_GT(steps, 63 + key_after / 3);
    // Two retraces a step, three once each step also fades the colours.
    for (size_t k = 1; k < first_seen.size(); ++k)
        ASSERT_EQ(first_seen[k] - first_seen[k - 1], k - 1 + 63 >= first_seen.size() ? 3u : 2u) << k;

    // White at the end of the scrolling, then each fade and its way back.
    const Palette title = title_colours();
    Palette white, magenta, dark30, white30;
    for (int i = 0; i < 768; ++i) {
        white[i] = 63, magenta[i] = i % 3 == 1 ? 0 : 63;
        dark30[i] = uint8_t(std::max(title[i] - 30, 0)), white30[i] = uint8_t(std::min(title[i] + 30, 63));
    }
    ASSERT_FALSE(dacs_after.empty());
    EXPECT_EQ(dacs_after[0], white);
    auto at = dacs_after.begin();
    int stage = 0;
    for (const Palette* want : std::initializer_list<const Palette*>{&title, &magenta, &title, &dark30, &title, &white30, &title}) {
        at = std::find(at, dacs_after.end(), *want);
        ASSERT_NE(at, dacs_after.end()) << "fade stage " << stage;
        ++stage;
    }
}

INSTANTIATE_TEST_SUITE_P(KeyAfter, ScrollScene, ::testing::Values(0, 100));

// ---- "Gouraud Triangles" ----

TEST(GouraudScene, AVertexLeavingTheLayerTurnsBackTheNextFrame) {
    struct Case {
        twl_demo::Vertex start, after1, after2;
    };
    const Case cases[] = {
        {{0, 100, -2, 1}, {-2, 101, 2, 1}, {0, 102, 2, 1}},         // left edge, drawn at -2 once
        {{319, 199, 1, 2}, {320, 201, -1, -2}, {319, 199, -1, -2}},  // right and bottom edges
        {{5, 0, -1, -1}, {4, -1, -1, 1}, {3, 0, -1, 1}},             // top edge
        {{160, 100, -2, -1}, {158, 99, -2, -1}, {156, 98, -2, -1}},  // inside: straight on
    };
    auto same = [](const twl_demo::Vertex& a, const twl_demo::Vertex& b) {
        return a.x == b.x && a.y == b.y && a.x_step == b.x_step && a.y_step == b.y_step;
    };
    for (const Case& c : cases) {
        std::array<twl_demo::Vertex, 3> v{c.start, c.start, c.start};
        twl_demo::move_vertices(v);
        for (const auto& p : v) EXPECT_TRUE(same(p, c.after1)) << c.start.x << "," << c.start.y << " -> " << p.x << "," << p.y;
        twl_demo::move_vertices(v);
        for (const auto& p : v) EXPECT_TRUE(same(p, c.after2)) << c.start.x << "," << c.start.y << " -> " << p.x << "," << p.y;
    }
}

TEST(GouraudScene, AVertexAtTheLeftEdgeIsDrawnClippedAtMinusTwoAndComesBack) {
    Player player;
    std::vector<Picture> shown;  // the pictures in turn, black ones left out
    player.watch = [&](const pc::Frame& f) {
        const Picture now = picture(f.pixels);
        if (std::count(now.begin(), now.end(), 0) < 64000 && (shown.empty() || now != shown.back())) shown.push_back(now);
    };
    player.type("Space", {}, 12);
    pc::Machine machine;
    machine.set_front_end(&player);
    {
        twl::Program program(machine);
        ASSERT_EQ(TWLinit(4, 0), 0);
        TWLinitvga();
        player.quiet_since = player.frames;
        twl_demo::bounce_triangle({{{0, 100, -2, 1}, {160, 10, -1, -2}, {300, 190, -2, -1}}});
        TWLclose();
    }
    ASSERT_GE(shown.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        const int16_t x1 = int16_t(k == 0 ? 0 : 2 * (k - 2));  // 0, -2, then back: 0, 2, 4
        pc::Machine ref;
        twl::Program program(ref);
        TWLinit(4, 0);
        TWLgtri(2, x1, int16_t(100 + k), 1, int16_t(160 - k), int16_t(10 - 2 * k), 31, int16_t(300 - 2 * k), int16_t(190 - k), 63);
        EXPECT_TRUE(layer_pixels(ref, twl::state().page_handle, 2) == shown[size_t(k)]) << "frame " << k << ", x1 " << x1;
        TWLclose();
    }
}

TEST(GouraudScene, AShadedTriangleMovesOverTheBlueRampUntilAKey) {
    DemoRun run;
    Player& p = run.player;
    Picture title;  // taken when the scene is chosen; empty while not watching
    int frames = 0, changes = 0, wrong = 0;
    Picture last;
    std::array<bool, 256> shades{};
    p.watch = [&](const pc::Frame& f) {
        if (title.empty() || f.text_mode) return;
        const Picture now = picture(f.pixels);
        if (std::count(now.begin(), now.end(), 0) == 64000 || now == title) return;
        ++frames;
        changes += now != last;
        last = now;
        for (uint8_t c : now) shades[c] = true;
        wrong += *std::max_element(now.begin(), now.end()) > 63;
        for (int i = 1; i < 64; ++i) wrong += f.dac[3 * i] != 0 || f.dac[3 * i + 1] != 0 || f.dac[3 * i + 2] != i;
    };
    p.type("Enter");
    choose(p, kGouraud, [&](pc::Machine& m) { title = layer_pixels(m, twl::state().page_handle, 1); });
    p.type("Space", [&](pc::Machine&) { title.clear(); }, 200);
    back_in_menu_then_exit(p);
    run_to_the_end(run);
    EXPECT_GT(frames, 180);
    EXPECT_GE(changes, frames / 2 - 1) << "a new triangle every second retrace";
    EXPECT_EQ(wrong, 0) << "pixels beyond the ramp or ramp colours not blue";
    EXPECT_GT(std::count(shades.begin(), shades.end(), true), 20) << "the shading spreads over the ramp";
}

// ---- "Sprite Handling" ----

using Sprites = std::array<twl_demo::SpriteRecord, 51>;

// Where sprites 1..count stood when the frame was drawn, from where they
// stand after it: each moved by its step, turning the step when it left.
Sprites before_move(Sprites s, int count) {
    for (int i = 1; i <= count; ++i) {
        twl_demo::SpriteRecord& r = s[i];
        if (r.x < 0 || r.x > 319) r.x_step = int16_t(-r.x_step);
        if (r.y < 0 || r.y > 199) r.y_step = int16_t(-r.y_step);
        r.x = int16_t(r.x - r.x_step);
        r.y = int16_t(r.y - r.y_step);
    }
    return s;
}

bool same_places(const Sprites& a, const Sprites& b) {
    return std::equal(a.begin(), a.end(), b.begin(), [](const auto& p, const auto& q) {
        return p.x == q.x && p.y == q.y && p.x_step == q.x_step && p.y_step == q.y_step;
    });
}

// A second machine that draws what a frame of the sprite scene should show:
// the background and the sprite from their own descriptions, the captions
// and puts by the library.
struct SpriteReference {
    SpriteReference() : program(machine) {
        TWLinit(4, 0);
        for (int y = 0; y < 200; ++y) {
            const int16_t c = y < 20 ? 0 : int16_t(std::lround((y - 20) / 3.0));
            TWLboxf(3, 0, int16_t(y), 319, int16_t(y), c);
        }
        sprite = {21 * 8, 0, 21, 0};
        for (int r = 0; r < 21; ++r)
            for (int c = 0; c < 21; ++c) {
                const int ring = std::min(std::min(r, c), std::min(20 - r, 20 - c));  // 0 outermost
                sprite.push_back(ring < 5 ? uint8_t(57 - 6 * ring) : 0);
            }
    }
    ~SpriteReference() { TWLclose(); }

    enum Put { kPlain = 1, kRotated, kScaled, kFast };
    Picture frame(Put put, int count, const Sprites& at, int param) {
        static const char* headings[] = {"", "Sprite Handling Demo", "Sprite Handling Demo:Rotation",
                                         "Sprite Handling Demo:Scaling", "Sprite Handling Demo:FastPutting"};
        TWLcopylayer(3, 2);
        twl_demo::caption(2, headings[put], 10, 2, 230);
        twl_demo::caption(2, "\x18 & \x19 to change amount", 20, 2, 230);
        for (int i = 1; i <= count; ++i) {
            const int16_t x = at[i].x, y = at[i].y;
            switch (put) {
                case kPlain: TWLput(2, x, y, sprite.data()); break;
                case kRotated: TWLrput(2, x, y, sprite.data(), int16_t(param), 80); break;
                case kScaled: TWLsput(2, x, y, sprite.data(), int16_t(param), int16_t(param)); break;
                case kFast: TWLfput(2, x, y, sprite.data()); break;
            }
        }
        return layer_pixels(machine, twl::state().page_handle, 2);
    }

    pc::Machine machine;
    twl::Program program;
    std::vector<uint8_t> sprite;
};

struct Shown {
    Picture pixels;
    Sprites after;  // the records once the frame was drawn
};

struct SpriteRun : DemoRun {
    SpriteRun() {
        player.watch = [this](const pc::Frame& f) {
            if (f.text_mode) return;
            last = {picture(f.pixels), twl_demo::program_state().sprites};
            if (on_frame) on_frame(last);
        };
    }

    // Checks, before the next key, that the frame last shown holds `count`
    // sprites drawn with `put`, the put's angle or size one of `params`.
    Player::Check expect(SpriteReference::Put put, int count, std::vector<int> params = {0}) {
        return [this, put, count, params](pc::Machine&) {
            const Sprites at = before_move(last.after, count);
            SpriteReference ref;
            bool found = false;
            for (size_t i = 0; i < params.size() && !found; ++i) found = ref.frame(put, count, at, params[i]) == last.pixels;
            EXPECT_TRUE(found) << "stage " << put << " with " << count << " sprites";
        };
    }

    Shown last;
    std::function<void(const Shown&)> on_frame;
    bool found = false, right_edge = false, bottom_edge = false;
};

std::vector<int> every(int from, int to, int step) {
    std::vector<int> v;
    for (int i = from; i <= to; i += step) v.push_back(i);
    return v;
}

TEST(SpriteScene, FourStagesCountsClampedAndTheSpritesGoOnWhereTheyStoodOnTheNextVisit) {
    SpriteRun run;
    Player& p = run.player;
    using R = SpriteReference;
    p.type("Enter");
    choose(p, kSprites);
    twl_demo::SpriteRecord fiftieth;
    p.type("Down", [&](pc::Machine& m) {
        run.expect(R::kPlain, 49)(m);  // 50 limited to 49
        fiftieth = run.last.after[50];
    }, 15);
    for (int i = 0; i < 55; ++i) p.type("Down", {}, 1);
    p.type("Up", run.expect(R::kPlain, 1), 3);
    for (int i = 0; i < 55; ++i) p.type("Up", {}, 1);
    p.type("Down", run.expect(R::kPlain, 49), 3);
    p.type("Down", {}, 1);
    p.type("A", run.expect(R::kPlain, 47), 3);
    p.type("Enter", run.expect(R::kPlain, 47), 3);  // the other key changed nothing
    // Stage 2 starts again with 49, whatever stage 1 had.
    p.type("Enter", [&](pc::Machine& m) {
        run.expect(R::kRotated, 49, every(4, 4 * 400, 4))(m);
        run.on_frame = [&, seen = 0](const Shown& s) mutable {
            // The first frame of stage 3: ten sprites of 12 x 12.
            if (++seen > 4 || run.found) return;
            run.found = R().frame(R::kScaled, 10, before_move(s.after, 10), 12) == s.pixels;
        };
    }, 20);
    p.type("Enter", [&](pc::Machine& m) {
        EXPECT_TRUE(run.found) << "no first frame of ten 12 x 12 sprites";
        run.expect(R::kScaled, 10, every(8, 52, 2))(m);
        // Stage 4, watched: sprites past the right and bottom edges go on at
        // the left one row lower and at the top.
        run.on_frame = [&, seen = 0](const Shown& s) mutable {
            if (++seen < 4 || seen % 5) return;
            const Sprites at = before_move(s.after, 49);
            EXPECT_TRUE(R().frame(R::kFast, 49, at, 0) == s.pixels) << "stage 4 frame " << seen;
            for (int i = 1; i <= 49; ++i) run.right_edge |= at[i].x > 299, run.bottom_edge |= at[i].y > 184;
        };
    }, 20);
    p.type("Escape", [&](pc::Machine&) {
        run.on_frame = {};
        EXPECT_TRUE(run.right_edge && run.bottom_edge) << "no sprite crossed the right and bottom edges";
    }, 250);
    Sprites stood;
    p.type("Up", [&](pc::Machine& m) {
        expect_graphical_menu(m);
        stood = twl_demo::program_state().sprites;
        EXPECT_TRUE(same_places(Sprites{fiftieth}, Sprites{stood[50]})) << "sprite 50 moved, so it was drawn";
        run.found = false;
        run.on_frame = [&](const Shown& s) {
            if (same_places(s.after, stood)) return;
            EXPECT_TRUE(same_places(before_move(s.after, 49), stood)) << "the second visit starts elsewhere";
            run.on_frame = {};
            run.found = true;
        };
    }, 80);
    p.type("Down");   // from "Return to Main" round to "Sprite Handling"
    p.type("Enter");  // the second visit
    p.type("Enter", [&](pc::Machine&) { EXPECT_TRUE(run.found) << "the second visit never moved a sprite"; }, 15);
    p.type("Enter", {}, 5);
    p.type("Enter", {}, 5);
    p.type("Enter", {}, 5);
    back_in_menu_then_exit(p);
    run_to_the_end(run);
}

// Down held in a headless script, pressed and released only: the keyboard's
// own repeat (after 500 ms, 10.9 a second) lowers the count, 2 s of it by
// the make and 17 repeats, and a longer hold down to one sprite.
TEST(SpriteScene, DownHeldInAScriptLowersTheCountAtTheKeyboardsRateDownToOne) {
    struct Watched final : pc::FrontEnd {
        host::HeadlessFrontEnd screen{"400 tap Enter; 440 tap Enter; 520 press Down; 660 release Down;"
                                      "700 press Down; 1200 release Down; 1230 tap Esc; 1260 tap Up; 1300 quit"};
        std::map<uint64_t, Shown> at;
        void present(const pc::Frame& f) override {
            screen.present(f);
            if (f.number == 519 || f.number == 690 || f.number == 1220)
                at[f.number] = {picture(f.pixels), twl_demo::program_state().sprites};
        }
        void pump(pc::Machine& m) override { screen.pump(m); }
        pc::Nanos next_input() const override { return screen.next_input(); }
    } watched;
    DemoRun run;
    run.machine->set_front_end(&watched);
    run.go();
    using R = SpriteReference;
    for (auto [frame, count] : {std::pair{519, 49}, {690, 49 - 18}, {1220, 1}}) {
        ASSERT_TRUE(watched.at.count(uint64_t(frame))) << "frame " << frame;
        const Shown& s = watched.at[uint64_t(frame)];
        EXPECT_TRUE(R().frame(R::kPlain, count, before_move(s.after, count), 0) == s.pixels)
            << "frame " << frame << " does not show " << count << " sprites";
    }
}

// ---- the program's own state ----

TEST(ProgramState, ASecondRunOnAFreshMachineStartsAfresh) {
    // The sprite scene places its sprites at random on a first visit only:
    // a second run must place them exactly as the first did.
    auto first_places = [] {
        SpriteRun run;
        Sprites placed{};
        run.player.type("Enter");
        choose(run.player, kSprites);
        run.player.type("Enter", [&](pc::Machine&) { placed = before_move(run.last.after, 49); }, 15);
        run.player.frame_limit = 800;
        EXPECT_FALSE(run.go());
        return placed;
    };
    const Sprites first = first_places(), second = first_places();
    EXPECT_NE(first[1].x_step, 0);
    EXPECT_TRUE(same_places(first, second));
}

}  // namespace
