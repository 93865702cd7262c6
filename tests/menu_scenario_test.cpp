// The title picture, the menus, the text and the speed tests scenes as a person at the monitor
// sees them: the program runs headless with keys typed one at a time, each
// once the program has taken the one before and the screen has settled.
#include <chrono>

#include "core/state.h"
#include "demo_player.h"
#include "temp_dir.h"

namespace {

using namespace demo_player;

const std::string kMainTitle = "\x11 Main Menu \x10";

TEST(MenuScenario, TitleFadesInOverSixtyFourRetraces) {
    DemoRun run;
    run.player.frame_limit = 400;
    EXPECT_FALSE(run.go());
    const Palette title = title_colours();
    const auto& dacs = run.player.dacs;
    auto black = std::find_if(dacs.begin(), dacs.end(), [](const Palette& p) {
        return std::all_of(p.begin(), p.end(), [](uint8_t b) { return b == 0; });
    });
    ASSERT_NE(black, dacs.end());
    auto done = std::find(black, dacs.end(), title);
    ASSERT_NE(done, dacs.end()) << "the fade never reaches the title colours";
    // One unit per component and retrace: 63 steps from black to the
    // brightest component, each frame brighter than the last.
    EXPECT_EQ(done - black, 63);
    for (auto f = black + 1; f <= done; ++f)
        for (int i = 0; i < 768; ++i) ASSERT_EQ((*f)[i], std::min<int>((*(f - 1))[i] + 1, title[i]));
}

TEST(MenuScenario, HighlightWrapsAndCaptionsSitWhereTheyShould) {
    DemoRun run;
    Player& p = run.player;
    auto main_menu_with = [](int selected) {
        return [selected](pc::Machine& m) {
            const char* entries[] = {"Graphical Demos", "Input Demos", "Speed Tests", "Exit to DOS"};
            expect_caption(m, kMainTitle, 96, 96, 50, true, 220);
            for (int i = 0; i < 4; ++i) {
                const bool sel = i + 1 == selected;
                expect_centred(m, entries[i], 80 + 15 * i, sel, sel ? 220 : 180);
            }
        };
    };
    p.type("Up", [&](pc::Machine& m) {
        main_menu_with(1)(m);
        // The examples: 15 characters bold at 88 / 86, "Input Demos" at 111 / 110.
        expect_caption(m, "Graphical Demos", 88, 86, 80, true, 220);
        expect_caption(m, "Input Demos", 111, 110, 95, false, 180);
    });
    p.type("Down", main_menu_with(4));
    p.type("Down", main_menu_with(1));
    p.type("Down", main_menu_with(2));
    p.type("A", main_menu_with(3));       // ignored
    p.type("Up", main_menu_with(3));
    p.type("Enter", main_menu_with(2));   // "Input Demos"
    p.type("Up", [](pc::Machine& m) {
        expect_caption(m, "\x11 Input Capabilities Menu \x10", 34, 32, 50, true, 220);
        expect_caption(m, "Keyboard Handler", 83, 82, 80, true, 220);
    });
    p.type("Enter", [](pc::Machine& m) { expect_caption(m, "Return to Main", 92, 91, 125, true, 220); });
    p.type("Up", main_menu_with(1));
    p.type("Enter", main_menu_with(4));   // "Exit to DOS"
    ASSERT_TRUE(run.go()) << "the program did not end";
    EXPECT_TRUE(p.actions.empty());
    EXPECT_EQ(run.machine->bios().mode(), 0x03);
    EXPECT_EQ(run.machine->ems().counters().allocations, run.machine->ems().counters().releases);
}

TEST(MenuScenario, AThousandTripsBetweenTheMenusKeepTheStackFlat) {
    DemoRun run;
    Player& p = run.player;
    uintptr_t early = 0;
    for (int trip = 0; trip < 1000; ++trip) {
        Player::Check mark;
        if (trip == 20) mark = [&](pc::Machine&) { early = std::exchange(p.min_stack, UINTPTR_MAX); };
        p.type("Enter", mark, 0);  // "Graphical Demos"
        p.type("Up", {}, 0);       // "Return to Main"
        p.type("Enter", {}, 0);
    }
    p.type("Up", {}, 0);
    p.type("Enter", {}, 0);
    ASSERT_TRUE(run.go());
    EXPECT_TRUE(p.actions.empty());
    ASSERT_NE(early, 0u);
    EXPECT_EQ(p.min_stack, early) << "the call depth grows with every visit";
}

// The hitech font drawn at (x, y): the pixels it covers.
std::set<int> covered_hitech(const std::vector<uint8_t>& font, std::string_view text, int x, int y, bool bold) {
    std::set<int> px;
    int pen = x;
    for (char ch : text) {
        const uint8_t c = uint8_t(ch);
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col)
                if (font[8 * c + row] & (0x80 >> col)) {
                    px.insert(320 * (y + row) + pen + col);
                    if (bold) px.insert(320 * (y + row) + pen + col + 1);
                }
        pen += font[2048 + c] + bold;
    }
    return px;
}

int count_colour(const uint8_t* s, const std::set<int>& px, uint8_t colour) {
    return int(std::count_if(px.begin(), px.end(), [&](int p) { return s[p] == colour; }));
}

// Enters the text scene from the start and checks its five screens.
void text_scene(DemoRun& run, bool hitech_expected) {
    Player& p = run.player;
    const std::vector<uint8_t> font = read_bytes(kData + "/hitech.fnt");
    ASSERT_EQ(font.size(), 2305u);
    p.type("Enter");  // "Graphical Demos"
    p.type("Down");
    p.type("Down");
    p.type("Enter");  // "Text/Font & Primitives"
    p.type("Space", [&](pc::Machine& m) {
        expect_caption(m, "Masked text !", 103, 102, 60, false, 220);
        expect_caption(m, " Bold Masked text !", 70, 68, 80, true, 220);
        // The loaded font's glyphs and widths, centred for the default widths.
        const uint8_t* s = screen(m);
        const std::set<int> custom = covered_hitech(font, "Totaly custom fonts !", 70, 121, false);
        const std::set<int> rom = covered(m, "Totaly custom fonts !", 70, 121, false);
        if (hitech_expected) {
            EXPECT_EQ(count_colour(s, custom, 220), int(custom.size()));
        } else {
            EXPECT_EQ(count_colour(s, rom, 220), int(rom.size()));
            EXPECT_LT(count_colour(s, custom, 220), int(custom.size()));
        }
    });
    auto figures = [&](const char* heading, int min_lit) {
        return [=](pc::Machine& m) {
            const uint8_t* s = screen(m);
            expect_centred(m, heading, 10, false, 230);
            expect_figures(s, 62, min_lit, heading);
            for (int i = 1; i < 64; ++i) {
                EXPECT_EQ(m.vga().dac()[3 * i], 0);
                EXPECT_EQ(m.vga().dac()[3 * i + 2], i);
            }
        };
    };
    p.type("Space", figures("TWL primitives: PSET", 200));
    p.type("Space", figures("TWL primitives: LINE", 5000));
    p.type("Space", figures("TWL primitives: Box", 3000));
    p.type("Up", [](pc::Machine& m) {
        // Back in the graphical menu with the title colours, faded in.
        EXPECT_EQ(m.vga().dac(), title_colours());
        expect_caption(m, "Sprite Handling", 88, 86, 80, true, 220);
    }, 80);
    p.type("Enter");  // "Return to Main"
    p.type("Up");
    p.type("Enter");  // "Exit to DOS"
    ASSERT_TRUE(run.go());
    EXPECT_TRUE(p.actions.empty());
}

TEST(MenuScenario, TextSceneStepsThroughItsFiveScreens) {
    DemoRun run;
    text_scene(run, true);
}

TEST(MenuScenario, TextSceneWithoutItsFontKeepsTheDefaultAndCreatesNothing) {
    twl_testing::TempDir dir;
    fs::copy_file(kData + "/twl.bmp", dir.path / "twl.bmp");
    DemoRun run(dir.path.string());
    text_scene(run, false);
    EXPECT_FALSE(fs::exists(dir.path / "hitech.fnt"));
    EXPECT_FALSE(fs::exists(dir.path / "HITECH.FNT"));
}

// ---- speed tests ----

struct SpeedTest {
    std::string title;
    int title_row, count_row;
};
const SpeedTest kSpeedTests[] = {
    {"TWLcopylayer calls per second", 40, 50},
    {"TWLcopytranslayer calls per second", 70, 80},
    {"TWLput (16 x 16) calls per second", 100, 110},
    {"TWLclearlayer calls per second", 130, 140},
};

// The number written, in the machine's font, centred with a leading space at
// `row` in colour 220 (which the title picture does not use); -1 if what is
// there reads as no such number.
long read_count(pc::Machine& m, const uint8_t* s, int row) {
    std::set<int> lit;
    for (int y = row; y <= row + 9; ++y)
        for (int x = 0; x < 320; ++x)
            if (s[320 * y + x] == 220) lit.insert(320 * y + x);
    for (int digits = 1; digits <= 9; ++digits) {
        const int x = caption_x(std::string(size_t(digits + 1), ' '), false, 6) + 8;
        std::string text;
        for (int k = 0; k < digits; ++k) {
            std::set<int> cell;
            for (int p : lit)
                if (p % 320 >= x + 8 * k && p % 320 < x + 8 * k + 8) cell.insert(p);
            for (char d = '0'; d <= '9'; ++d)
                if (covered(m, std::string(1, d), x + 8 * k, row + 1, false) == cell) text += d;
        }
        if (text.size() == size_t(digits) && covered(m, text, x, row + 1, false) == lit) return std::stol(text);
    }
    return -1;
}

// Watches the screen while the scene runs: when it starts (the first frame
// with no colour 220 after the menu's Enter) and when each title and each
// count first shows.
struct SpeedWatch {
    bool armed = false, started = false;
    pc::Nanos start{0};
    std::array<pc::Nanos, 4> title_at{}, count_at{};
    std::array<bool, 4> title_seen{}, count_seen{};

    void operator()(pc::Machine& m, const pc::Frame& f) {
        if (f.text_mode || !armed) return;
        if (!started) {
            started = std::count(f.pixels, f.pixels + 64000, 220) == 0;
            start = f.time;
            return;
        }
        for (int i = 0; i < 4; ++i) {
            const SpeedTest& t = kSpeedTests[i];
            if (!title_seen[i]) {
                const std::set<int> px = covered(m, t.title, caption_x(t.title, false, 6), t.title_row + 1, false);
                if (count_colour(f.pixels, px, 220) == int(px.size())) title_seen[i] = true, title_at[i] = f.time;
            }
            if (!count_seen[i] && std::count(f.pixels + 320 * t.count_row, f.pixels + 320 * (t.count_row + 10), 220) > 0)
                count_seen[i] = true, count_at[i] = f.time;
        }
    }
};

// A run that goes from the main menu into the speed tests, watched.
struct SpeedRun : DemoRun {
    SpeedRun() {
        player.watch = [this](const pc::Frame& f) { watch(*machine, f); };
        player.type("Down");
        player.type("Down");
        player.type("Enter", [this](pc::Machine&) { watch.armed = true; });  // "Speed Tests"
    }
    SpeedWatch watch;
};

void expect_main_menu(pc::Machine& m) {
    expect_caption(m, kMainTitle, 96, 96, 50, true, 220);
    expect_centred(m, "Graphical Demos", 80, true, 220);
    expect_centred(m, "Speed Tests", 110, false, 180);
}

TEST(SpeedScenario, FourTitlesEachWithItsCountASecondLater) {
    SpeedRun run;
    Player& p = run.player;
    SpeedWatch& watch = run.watch;
    // The tests take about four seconds; the key comes well after them.
    p.type("Space", [&](pc::Machine& m) {
        const uint8_t* s = screen(m);
        for (int i = 0; i < 4; ++i) {
            const SpeedTest& t = kSpeedTests[i];
            ASSERT_TRUE(watch.title_seen[i] && watch.count_seen[i]) << t.title;
            const double gap = std::chrono::duration<double>(watch.count_at[i] - watch.title_at[i]).count();
            EXPECT_GT(gap, 0.95) << t.title;
            EXPECT_LT(gap, 1.1) << t.title;
            if (i > 0) {
                EXPECT_GE(watch.title_at[i], watch.count_at[i - 1]);
            }
            expect_centred(m, t.title, t.title_row, false, 220);
            const long count = read_count(m, s, t.count_row);
            EXPECT_GT(count, 0) << t.title;
            expect_centred(m, " " + std::to_string(count), t.count_row, false, 220);
        }
        // Layer 2 stays as the last clear left it.
        const uint8_t* layer2 = m.ems().page(twl::state().page_handle, 4);
        EXPECT_TRUE(std::all_of(layer2, layer2 + 4 * pc::kPageSize, [](uint8_t b) { return b == 0; }));
    }, 400);
    p.type("Up", expect_main_menu);
    p.type("Enter");  // "Exit to DOS"
    ASSERT_TRUE(run.go());
    EXPECT_TRUE(p.actions.empty());
}

TEST(SpeedScenario, AKeyTypedDuringTheTestsIsTakenWhenTheyEnd) {
    SpeedRun run;
    Player& p = run.player;
    SpeedWatch& watch = run.watch;
    p.type("Space", {}, 60);  // during the first test
    p.type("Up", [&](pc::Machine& m) {
        // All four tests ran; the last count was drawn and the key taken at
        // once, before a retrace could show it.
        EXPECT_TRUE(watch.count_seen[2]);
        EXPECT_GT(std::chrono::duration<double>(m.clock().now() - watch.start).count(), 4.0);
        expect_main_menu(m);
    });
    p.type("Enter");
    ASSERT_TRUE(run.go());
    EXPECT_TRUE(p.actions.empty());
}

}  // namespace
