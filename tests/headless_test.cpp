#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "fixture.h"
#include "host/frame_image.h"
#include "host/headless/headless.h"
#include "host/script_writer.h"
#include "pc/rom_font.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// On failure the picture comes back without pixels, so tests assert its size before they index
// rgb.
host::Picture read_png(const std::string& path) {
    host::Picture pic;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return pic;
    // The format has to be set before PNG_IMAGE_SIZE is used, because the buffer size depends on
    // it: three bytes a pixel here.
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr)) return pic;
    pic.width = int(img.width);
    pic.height = int(img.height);
    // Packs the bytes as 0xRRGGBB, the layout of the front end's own pictures, so both can be
    // compared directly.
    for (size_t i = 0; i < rgb.size(); i += 3) pic.rgb.push_back(uint32_t(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]));
    return pic;
}

// A machine on virtual time with a headless front end attached from the start.
struct HeadlessTest : MachineTest {
    // The options are, in order, the output folder, the frame limit (0 for none) and the WAV path.
    // The fixture keeps ownership and the machine gets a plain pointer, so a second attach() in
    // one test needs a rebuilt machine first, as the old front end is destroyed here.
    void attach(std::string_view script, host::HeadlessOptions opts = {}) {
        screen = std::make_unique<host::HeadlessFrontEnd>(script, opts);
        machine->set_front_end(screen.get());
    }
    // Waits for retraces until the front end switches the machine off.
    void run_until_off() {
        // The exception is the one way out of this loop: without a quit in the script or a frame
        // limit the test would hang.
        EXPECT_THROW(while (true) TWLwait(1), pc::PowerOff);
    }
    std::unique_ptr<host::HeadlessFrontEnd> screen;
};

// ---- the script format ----

TEST(Script, ReadsWhenCommandAndArgument) {
    auto ev = host::parse_script(
        "# a comment line\n"
        "\n"
        "120 press Enter   # trailing comment\n"
        "1.5s release up\n"
        "250ms tap 0x1E; 800us type \"Hi \\\"there\\\"\\n\"\n"
        "7 capture shot.png\n"
        "8 text\n"
        "9 press 0xE048\n"
        "10 quit\n");
    ASSERT_EQ(ev.size(), 8u);
    using C = host::ScriptEvent::Command;
    EXPECT_FALSE(ev[0].at_time);
    EXPECT_EQ(ev[0].frame, 120u);
    EXPECT_EQ(ev[0].command, C::press);
    EXPECT_EQ(ev[0].key.scan, 0x1C);
    EXPECT_FALSE(ev[0].key.extended);
    EXPECT_EQ(ev[0].line, 3);
    EXPECT_TRUE(ev[1].at_time);
    EXPECT_EQ(ev[1].time, pc::Nanos{1'500'000'000});
    EXPECT_EQ(ev[1].command, C::release);
    // Up is an extended key: it shares scan code 0x48 with keypad 8 and differs by the flag alone.
    // The form 0xE048 further down names the same key by number.
    EXPECT_EQ(ev[1].key.scan, 0x48);
    EXPECT_TRUE(ev[1].key.extended);
    EXPECT_EQ(ev[2].time, pc::Nanos{250'000'000});
    EXPECT_EQ(ev[2].command, C::tap);
    EXPECT_EQ(ev[2].key.scan, 0x1E);
    EXPECT_EQ(ev[3].time, pc::Nanos{800'000});
    EXPECT_EQ(ev[3].argument, "Hi \"there\"\n");
    EXPECT_EQ(ev[3].line, 5);
    EXPECT_EQ(ev[4].command, C::capture);
    EXPECT_EQ(ev[4].argument, "shot.png");
    EXPECT_EQ(ev[5].command, C::text);
    EXPECT_EQ(ev[5].argument, "");
    EXPECT_EQ(ev[6].key.scan, 0x48);
    EXPECT_TRUE(ev[6].key.extended);
    EXPECT_EQ(ev[7].command, C::quit);
}

TEST(Script, BadLinesNameTheirLine) {
    const char* bad[] = {
        "10 jump",                  // unknown command
        "10 press",                 // no key
        "10 press Hyper",           // unknown key
        "10 press 0x80",            // not a make code
        "10 press 0xE080",
        "1.5 press A",              // time without unit
        "5min press A",
        ".5s press A",
        "10",                       // no command
        "10 type \"open",           // unterminated quote
        "10 type \"\x01\"",         // no key types it
        "10 quit now",              // quit takes nothing
        "10 capture a.png b.png",
        "10 capture ../a.png",       // output names stay inside the capture folder
        "10 capture /tmp/a.png",
        "10 text sub/../../a.txt",
        "10 text sub/",
        "10 capture .",
        "10 inspect ../view.png 5 5",
        "10 inspect /tmp/view.png",
        "99999999999999999999999 quit",
        "10 mouse-to 5",             // mouse and stick commands: word counts and ranges
        "10 mouse-by 1 2 3",
        "10 mouse-to x 5",
        "10 mouse-press middle",
        "10 stick 2 0 0",
        "10 stick 0 101 0",
        "10 stick-press 0 2",
        "10 stick-release 0",
        "10 wait-pixel 1 2",         // wait-pixel: X Y COLOUR [FRAMES], each in range
        "10 wait-pixel 320 0 1",
        "10 wait-pixel 0 200 1",
        "10 wait-pixel 0 0 256",
        "10 wait-pixel 0 0 0x12345G",
        "10 wait-pixel 0 0 0x1234",
        "10 wait-pixel 0 0 1 0",
        "10 wait-pixel 0 0 1 5 6",
    };
    for (const char* line : bad) {
        std::string script = std::string("1 quit\n\n") + line + "\n";
        try {
            host::parse_script(script);
            ADD_FAILURE() << "accepted: " << line;
        } catch (const host::ScriptError& e) {
            EXPECT_EQ(e.line, 3) << line;
        }
    }
}

// ---- waiting for the screen ----

// A program that lights pixel (10, 20) in colour 7 once frame `at` has been
// shown (frame `at` + 1 is the first to show it), running `frames` frames.
struct PixelLater : HeadlessTest {
    void run(uint64_t at, uint64_t frames) {
        TWLinitvga();
        try {
            while (screen->frame_count() < frames) {
                TWLwait(1);
                if (screen->frame_count() == at + 1) machine->memory().at(pc::kVgaSeg, 0)[320 * 20 + 10] = 7;
            }
        } catch (const pc::PowerOff&) {
        }
    }
};

// The events after a wait-pixel wait for the pixel and count from the frame
// that first shows it: a capture at 0 is that frame, a key at 3 comes after
// its third frame, a time of 20ms is 20 ms after it.
TEST_F(PixelLater, EventsAfterAWaitCountFromTheFrameShowingThePixel) {
    struct Case {
        const char* what;
        const char* colour;
    } cases[] = {{"by index", "7"}, {"as shown: colour 7 of the default palette", "0xAAAAAA"}};
    for (const Case& c : cases) {
        attach(std::string("2 capture before.png; 5 wait-pixel 10 20 ") + c.colour +
               " 100; 0 capture; 3 press A; 20ms capture; 30 quit");
        run(40, 200);
        const std::vector<host::HeadlessFrontEnd::Capture>& shots = screen->captures();
        ASSERT_EQ(shots.size(), 3u) << c.what;
        EXPECT_EQ(shots[0].frame, 2u) << c.what << ": before the wait, as written";
        EXPECT_EQ(shots[1].frame, 41u) << c.what;
        EXPECT_EQ(shots[2].frame, 43u) << c.what << ": the first frame 20 ms after frame 41";
        EXPECT_EQ(screen->frame_count(), 72u) << c.what << ": quit 30 frames after it";
        EXPECT_TRUE(screen->errors().empty()) << c.what;
        EXPECT_TRUE(screen->end(machine->clock().now()).empty()) << c.what;
        rebuild({});
    }
}

TEST_F(PixelLater, AWaitNotSeenInItsFramesEndsTheRunWithAnError) {
    attach("5 wait-pixel 10 20 8 30; 0 capture");
    run(10, 200);
    EXPECT_TRUE(screen->finished());
    EXPECT_TRUE(screen->captures().empty());
    ASSERT_EQ(screen->errors().size(), 1u);
    EXPECT_NE(screen->errors()[0].find("script line 1: wait-pixel 10 20: not seen in 30 frames"), std::string::npos)
        << screen->errors()[0];
    EXPECT_LE(screen->frame_count(), 37u);
}

// Without a frame limit a wait lasts as long as the run, and a run that ends
// before it is seen failed: an error naming the line, as with a limit. So do
// the waits held behind it and one never reached.
TEST_F(PixelLater, AWaitTheProgramEndsDuringIsAnError) {
    attach("5 wait-pixel 10 20 8\n0 capture\n0 wait-pixel 0 0 1\n500 wait-pixel 1 1 7 10\n");
    run(10, 60);
    EXPECT_TRUE(screen->errors().empty()) << "nothing failed while it ran";
    const std::vector<std::string> late = screen->end(machine->clock().now());
    ASSERT_EQ(late.size(), 1u);
    EXPECT_NE(late[0].find("script line 2: capture at frame 0 did not happen"), std::string::npos) << late[0];
    const std::vector<std::string>& errors = screen->errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "script line 1: wait-pixel 10 20: not seen, the program ended after frame 59");
    EXPECT_NE(errors[1].find("script line 3: wait-pixel 0 0: not seen"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("script line 4: wait-pixel 1 1: not seen"), std::string::npos) << errors[2];
}

// A session written in the window reads back as the same events; every key,
// named or not, by a name the script takes.
TEST(Script, WrittenSessionsReadBack) {
    for (int extended = 0; extended < 2; ++extended)
        for (uint8_t scan = 1; scan < 0x80; ++scan) {
            const host::Key key{scan, extended == 1};
            std::optional<host::Key> back = host::key_by_name(host::key_name(key));
            ASSERT_TRUE(back) << host::key_name(key);
            EXPECT_EQ(back->scan, scan) << host::key_name(key);
            EXPECT_EQ(back->extended, key.extended) << host::key_name(key);
        }
    EXPECT_EQ(host::key_name({0x48, true}), "Up");
    EXPECT_EQ(host::key_name({0x48, false}), "Kp8");
    EXPECT_EQ(host::key_name({0x5B, true}), "0xE05B");

    twl_testing::TempDir dir;
    const fs::path file = dir.path / "session.txt";
    {
        host::ScriptWriter out(file.string());
        ASSERT_TRUE(out.ok());
        // Keys at their moment to the nanosecond, the rest at their frame.
        out.key(0, pc::Nanos{5'000'000}, {0x1E, false}, true);
        out.key(12, pc::Nanos{171'428'572}, {0x4B, true}, true);
        out.key(12, pc::Nanos{180'000'001}, {0x1E, false}, false);
        out.key(40, pc::Nanos{12'000'571'428'999}, {0x4B, true}, false);
        out.mouse_motion(40, -5, 7);
        out.mouse_button(40, 2, true);
        out.stick(40, 1, -32768, 16384);
        out.stick_button(40, 0, 1, false);
        out.quit(41);
    }
    std::vector<host::ScriptEvent> events = host::parse_script(dir.read("session.txt"));
    using C = host::ScriptEvent::Command;
    struct Want {
        uint64_t frame;  // or, for a key, its time in ns
        C command;
        uint8_t scan;
        bool extended;
        int values[3];  // mouse and stick commands
    } want[] = {{5'000'000, C::press, 0x1E, false, {}},
                {171'428'572, C::press, 0x4B, true, {}},
                {180'000'001, C::release, 0x1E, false, {}},
                {12'000'571'428'999, C::release, 0x4B, true, {}},
                {40, C::mouse_by, 0, false, {-5, 7, 0}},
                {40, C::mouse_press, 0, false, {2, 0, 0}},
                {40, C::stick, 0, false, {1, -100, 50}},  // hundredths of the swing
                {40, C::stick_release, 0, false, {0, 1, 0}},
                {41, C::quit, 0, false, {}}};
    ASSERT_EQ(events.size(), std::size(want));
    for (size_t i = 0; i < events.size(); ++i) {
        const bool key = want[i].scan != 0;
        EXPECT_EQ(events[i].at_time, key) << i;
        EXPECT_EQ(key ? uint64_t(events[i].time.count()) : events[i].frame, want[i].frame) << i;
        EXPECT_EQ(events[i].command, want[i].command) << i;
        if (key) {
            EXPECT_EQ(events[i].key.scan, want[i].scan) << i;
            EXPECT_EQ(events[i].key.extended, want[i].extended) << i;
        }
        for (int k = 0; k < 3; ++k) EXPECT_EQ(events[i].values[k], want[i].values[k]) << i << " value " << k;
    }
    EXPECT_FALSE(host::ScriptWriter((dir.path / "no" / "such.txt").string()).ok());
}

TEST(Script, MouseAndStickCommandsCarryTheirNumbers) {
    auto ev = host::parse_script("1 mouse-to 319 -5; 2 mouse-by -40 +3; 3 mouse-press right; 4 mouse-release left;"
                                 "5 stick 1 -100 100; 6 stick-press 0 1; 7 stick-release 1 0");
    ASSERT_EQ(ev.size(), 7u);
    using C = host::ScriptEvent::Command;
    struct Want {
        C command;
        // Values a command does not use read as 0, so the rows can be compared in full. The
        // buttons are numbered 1 for left and 2 for right.
        int v0, v1, v2;
    } want[] = {{C::mouse_to, 319, -5, 0}, {C::mouse_by, -40, 3, 0},   {C::mouse_press, 2, 0, 0},
                {C::mouse_release, 1, 0, 0}, {C::stick, 1, -100, 100}, {C::stick_press, 0, 1, 0},
                {C::stick_release, 1, 0, 0}};
    for (size_t i = 0; i < ev.size(); ++i) {
        EXPECT_EQ(ev[i].command, want[i].command) << i;
        EXPECT_EQ(ev[i].values[0], want[i].v0) << i;
        EXPECT_EQ(ev[i].values[1], want[i].v1) << i;
        EXPECT_EQ(ev[i].values[2], want[i].v2) << i;
    }
}

// ---- input ----

TEST_F(HeadlessTest, ScriptedMouseAndSticksReachTheirDevices) {
    attach("2 mouse-to 100 50; 3 mouse-by 8 -16; 3 mouse-press left; 4 stick 1 100 -100; 4 stick-press 1 0", {"", 100});
    pc::Regs r;
    r.ax = 0;
    machine->interrupt(0x33, r);  // the driver takes events once reset
    while (screen->frame_count() < 6) machine->idle();
    // The 100 of mouse-to arrives doubled as 200, and the move by 8 makes it 208. Vertically 50
    // stays 50, and 16 steps up count for 8 lines, which gives 42.
    EXPECT_EQ(machine->mouse().x(), 208);
    EXPECT_EQ(machine->mouse().y(), 42);
    EXPECT_EQ(machine->mouse().buttons(), pc::Mouse::kLeft);
    // The positive end of the swing is 32767, not 32768, so after rounding down the count stays
    // one below the maximum. The negative end reaches the minimum exactly.
    EXPECT_EQ(machine->gameport().count(1, 0), pc::GamePort::kMaxCount - 1);
    EXPECT_EQ(machine->gameport().count(1, 1), pc::GamePort::kMinCount);
    EXPECT_EQ(machine->in(0x201) & 0x40, 0) << "stick 1 button 0 pressed";
}

TEST_F(HeadlessTest, ScriptedKeysReachTheBiosBufferAtTheirFrame) {
    attach("5 tap A\n5 type \"Hi!\"\n6 press Up\n6 release Up\n", {"", 100});
    pc::Bios& bios = machine->bios();
    // key_read() lets the machine run until a key is there, so this first call spans frames 0 to
    // 5. The result holds the scan code in the high byte and the character in the low one: 0x1E
    // and 0x61.
    EXPECT_EQ(bios.key_read(), 0x1E61);  // a
    EXPECT_EQ(screen->frame_count(), 6u) << "frames 0 to 5 shown before the key";
    EXPECT_EQ(bios.key_read(), 0x2348);  // H, typed with Shift
    EXPECT_EQ(bios.key_read(), 0x1769);  // i
    EXPECT_EQ(bios.key_read(), 0x0221);  // !
    EXPECT_EQ(bios.key_read(), 0x4800);  // Up: extended key, character 0
    EXPECT_EQ(screen->frame_count(), 7u);
    // Typing H and ! needs Shift, and a Shift left down would alter later keys; 0x03 covers the
    // flags of both Shift keys.
    EXPECT_EQ(machine->memory().read8(pc::kBiosDataSeg, pc::kBdaKeyFlags) & 0x03, 0) << "Shift released";
    EXPECT_FALSE(bios.key_peek());
}

TEST_F(HeadlessTest, KeysAtAVirtualTime) {
    attach("20ms press Esc\n", {"", 100});
    EXPECT_EQ(machine->bios().key_read(), 0x011B);
    EXPECT_GE(machine->clock().now(), pc::Nanos{20'000'000});
    // The 2 ms allowed are far less than a frame of about 14 ms at 70 Hz, so the key follows the
    // clock and not just the next picture.
    EXPECT_LT(machine->clock().now(), pc::Nanos{22'000'000});
}

TEST_F(HeadlessTest, TapReleasesOnTheNextFrame) {
    attach("3 tap LShift\n", {"", 100});
    auto shift_held = [&] { return (machine->memory().read8(pc::kBiosDataSeg, pc::kBdaKeyFlags) & 0x02) != 0; };
    TWLwait(4);  // frames 0-3
    while (screen->frame_count() == 4 && !shift_held()) machine->idle();
    EXPECT_TRUE(shift_held());
    // Still four frames: the press came after frame 3 was shown and before frame 4, the gap in
    // which the loop above looks for it.
    EXPECT_EQ(screen->frame_count(), 4u);
    TWLwait(1);
    // The release is due once the next frame has been shown; a few idle steps give it time to
    // reach the BIOS flags.
    for (int i = 0; i < 5; ++i) machine->idle();
    EXPECT_FALSE(shift_held());
}

// Events fall due by their frame or time whatever the order they are written
// in; those due together keep the script's order, taps' releases after them.
TEST_F(HeadlessTest, EventsFallDueInTimeOrderWhateverTheScriptOrder) {
    std::string script = "8 type \"b\"\n2 type \"a\"\n20ms type \"1\"\n4 type \"x\"; 4 tap Y; 4 type \"z\"\n";
    for (int i = 0; i < 3000; ++i) script += std::to_string(100000 + i) + " type \"q\"\n";  // long after the run
    attach(script);
    TWLwait(12);
    std::string typed;
    while (auto key = machine->bios().key_peek()) typed += char(machine->bios().key_read() & 0xFF);
    EXPECT_EQ(typed, "1axyzb");
}

// ---- ending ----

TEST_F(HeadlessTest, QuitAndFrameLimitSwitchTheMachineOff) {
    attach("30 quit\n");
    run_until_off();
    // The quit acts after frame 30 has been shown, so frames 0 to 30 make 31. A frame limit, by
    // contrast, is the count itself: 12 below.
    EXPECT_EQ(screen->frame_count(), 31u);
    EXPECT_TRUE(screen->finished());
    EXPECT_TRUE(machine->powered_off());

    // The first machine is switched off for good, so the second half needs a new one before a
    // front end is attached.
    rebuild({});
    attach("", {"", 12});
    run_until_off();
    EXPECT_EQ(screen->frame_count(), 12u);
}

// ---- captures and text dumps ----

// Without keep_last no frame is copied, yet captures, taps and the end's
// report still know each frame.
TEST_F(HeadlessTest, NoLastFrameKeptUnlessAsked) {
    attach("2 capture\n3 tap A\n6 quit\n9 text\n", {.keep_last = false});
    TWLinitvga();
    machine->memory().at(pc::kVgaSeg, 0)[0] = 5;
    machine->vga().set_dac(5, 63, 32, 1);
    run_until_off();
    EXPECT_TRUE(screen->last_frame().empty());
    EXPECT_EQ(screen->frame_count(), 7u);
    ASSERT_EQ(screen->captures().size(), 1u);
    EXPECT_EQ(screen->captures()[0].frame, 2u);
    EXPECT_EQ(screen->captures()[0].picture.rgb.at(0), 0xFF8204u);
    const std::vector<std::string> late = screen->end(machine->clock().now());
    ASSERT_EQ(late.size(), 1u);
    EXPECT_NE(late[0].find("the program ended after frame 6"), std::string::npos) << late[0];
}

TEST_F(HeadlessTest, GraphicsCaptureGoesThroughTheDac) {
    twl_testing::TempDir dir;
    attach("2 capture shot.png\n3 capture\n4 quit\n", {dir.path.string(), 0});
    TWLinitvga();
    uint8_t* vga = machine->memory().at(pc::kVgaSeg, 0);
    vga[0] = 5;
    vga[320 * 199 + 319] = 6;
    machine->vga().set_dac(5, 63, 32, 1);
    machine->vga().set_dac(6, 0, 16, 62);
    run_until_off();
    ASSERT_TRUE(screen->errors().empty());
    ASSERT_EQ(screen->captures().size(), 2u);
    EXPECT_EQ(screen->captures()[0].frame, 2u);
    EXPECT_EQ(screen->captures()[1].path, (dir.path / "frame-000003.png").string());
    host::Picture pic = read_png((dir.path / "shot.png").string());
    ASSERT_EQ(pic.width, 320);
    ASSERT_EQ(pic.height, 200);
    EXPECT_EQ(pic.rgb[0], 0xFF8204u);  // 6-bit 63, 32, 1 -> 255, 130, 4
    EXPECT_EQ(pic.rgb[320 * 199 + 319], 0x0041FBu);
    EXPECT_EQ(pic.rgb[1], 0x000000u);
    EXPECT_TRUE(fs::exists(dir.path / "frame-000003.png"));
    for (const host::HeadlessFrontEnd::Capture& c : screen->captures())
        EXPECT_TRUE(c.picture.rgb.empty()) << "a capture written to its file is still kept";
}

TEST_F(HeadlessTest, TextCaptureDrawsTheRomFontInDacColours) {
    twl_testing::TempDir dir;
    attach("1 capture text.png\n2 quit\n", {dir.path.string(), 0});
    uint8_t* text = machine->memory().at(pc::kTextSeg, 0);
    const int col = 79, row = 24;
    text[(row * 80 + col) * 2] = 'A';
    text[(row * 80 + col) * 2 + 1] = 0x9E;  // yellow on blue; the blink bit is not a colour
    run_until_off();
    host::Picture pic = read_png((dir.path / "text.png").string());
    ASSERT_EQ(pic.width, 640);
    ASSERT_EQ(pic.height, 400);
    const uint8_t* glyph = machine->memory().at(pc::kRomSeg, pc::kRomFontOff) + 'A' * 8;
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            bool on = glyph[y / 2] & (0x80 >> x);
            lit += on;
            EXPECT_EQ(pic.rgb[(row * 16 + y) * 640 + col * 8 + x], on ? 0xFFFF55u : 0x0000AAu) << x << "," << y;
        }
    EXPECT_GT(lit, 0);
    EXPECT_EQ(pic.rgb[0], 0x000000u);  // a blank cell in grey on black
}

TEST_F(HeadlessTest, TextCaptureDrawsCharactersOfTheUpperHalf) {
    twl_testing::TempDir dir;
    attach("1 capture text.png\n2 quit\n", {dir.path.string(), 0});
    // A double-lined box corner, its edges, a full block and e acute, in
    // cells 0-4 of row 3, white on black.
    const uint8_t chars[] = {0xC9, 0xCD, 0xBA, 0xDB, 0x82};
    uint8_t* text = machine->memory().at(pc::kTextSeg, 0);
    for (int i = 0; i < 5; ++i) text[(3 * 80 + i) * 2] = chars[i], text[(3 * 80 + i) * 2 + 1] = 0x0F;
    run_until_off();
    host::Picture pic = read_png((dir.path / "text.png").string());
    ASSERT_EQ(pic.width, 640);
    auto lit = [&](int cell, int x, int y) { return pic.rgb[(3 * 16 + y) * 640 + cell * 8 + x] == 0xFFFFFFu; };
    int block = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) block += lit(3, x, y);
    EXPECT_EQ(block, 128);  // the full block lights its whole cell
    for (int i = 0; i < 5; ++i) {
        int on = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                on += lit(i, x, y);
                EXPECT_EQ(lit(i, x, y), bool(pc::kRomFont8x8[chars[i]][y / 2] & (0x80 >> x))) << i << ": " << x << "," << y;
            }
        EXPECT_GT(on, 0) << i;
    }
}

TEST_F(HeadlessTest, TextDumpShowsPrintedLines) {
    twl_testing::TempDir dir;
    attach("3 text screen.txt\n4 text\n5 quit\n", {dir.path.string(), 0});
    machine->bios().print("Hello there   ");
    machine->bios().print("second line");
    run_until_off();
    ASSERT_EQ(screen->text_dumps().size(), 2u);
    EXPECT_TRUE(screen->text_dumps()[0].text.empty()) << "a text dump written to its file is still kept";
    const std::string t = dir.read("screen.txt");
    EXPECT_EQ(t.substr(0, 25), "Hello there\nsecond line\n\n");
    EXPECT_EQ(std::count(t.begin(), t.end(), '\n'), 25);
    EXPECT_EQ(t.size(), 25u + 11 + 11);
    EXPECT_EQ(dir.read("text-000004.txt"), t);
    EXPECT_EQ(screen->text_screen(), t);
}

TEST_F(HeadlessTest, WithoutAFolderCapturesStayInMemory) {
    attach("1 capture shot.png\n1 text t.txt\n2 quit\n");
    run_until_off();
    ASSERT_EQ(screen->captures().size(), 1u);
    EXPECT_EQ(screen->captures()[0].path, "");
    EXPECT_EQ(screen->captures()[0].picture.width, 640);
    ASSERT_EQ(screen->text_dumps().size(), 1u);
    EXPECT_FALSE(screen->text_dumps()[0].text.empty());
    EXPECT_FALSE(fs::exists("shot.png"));
    EXPECT_FALSE(fs::exists("t.txt"));
}

TEST_F(HeadlessTest, UnwritableCaptureIsReported) {
    twl_testing::TempDir dir;
    attach("1 capture no/such/dir/shot.png\n2 quit\n", {dir.path.string(), 0});
    run_until_off();
    ASSERT_EQ(screen->errors().size(), 1u);
    EXPECT_NE(screen->errors()[0].find("shot.png"), std::string::npos);
}

// ---- frame hashes ----

// Frames 0-9 black, a dot from frame 10, then a colour change from frame 20.
std::vector<uint64_t> run_dot_program(MachineTest& t, host::HeadlessFrontEnd& screen) {
    // The front end belongs to the caller and has to outlive the run, as the hashes are read from
    // it after the machine has switched off.
    t.machine->set_front_end(&screen);
    TWLinitvga();
    try {
        TWLwait(10);
        // Colour 1 at column 160 of row 100. The later palette change alters how this one pixel
        // looks while its byte in screen memory stays 1.
        t.machine->memory().at(pc::kVgaSeg, 0)[160 + 320 * 100] = 1;
        TWLwait(10);
        t.machine->vga().set_dac(1, 10, 20, 30);
        while (true) TWLwait(1);
    } catch (const pc::PowerOff&) {
    }
    return screen.hashes();
}

TEST_F(MachineTest, FrameHashesRepeatAndFollowThePicture) {
    for (host::FrameHash kind : {host::FrameHash::word, host::FrameHash::fnv1a}) {
        rebuild({});
        host::HeadlessFrontEnd first("", {.max_frames = 30, .hash = kind});
        std::vector<uint64_t> a = run_dot_program(*this, first);
        rebuild({});
        host::HeadlessFrontEnd second("", {.max_frames = 30, .hash = kind});
        std::vector<uint64_t> b = run_dot_program(*this, second);
        ASSERT_EQ(a.size(), 30u);
        EXPECT_EQ(a, b);
        // Frame 0 may still show the text screen; from frame 1 on the picture is
        // black until the dot appears.
        EXPECT_EQ(a[1], a[9]);
        EXPECT_NE(a[9], a[11]);
        EXPECT_EQ(a[11], a[19]);
        EXPECT_NE(a[19], a[21]) << "a palette change alone is a new picture";
        EXPECT_EQ(a[21], a[29]);
        auto changes = [](const std::vector<uint64_t>& h) {
            int n = 0;
            for (size_t i = 1; i < h.size(); ++i) n += h[i] != h[i - 1];
            return n;
        };
        EXPECT_LE(changes(a), 3);
    }
}

TEST_F(MachineTest, NoHashIsKeptUnlessAskedFor) {
    host::HeadlessFrontEnd screen("", {.max_frames = 30});
    EXPECT_TRUE(run_dot_program(*this, screen).empty());
    EXPECT_EQ(screen.frame_count(), 30u);
}

// The FNV-1a values earlier versions wrote, for a black screen and for one
// changed pixel or colour; the word hash of each differs from the others.
TEST(FrameHash, KnownValuesAndSingleChanges) {
    std::vector<uint8_t> pixels(64000), dac(768), text(4000), font(2048);
    pc::Frame f;
    f.pixels = pixels.data(), f.dac = dac.data(), f.text = text.data(), f.font = font.data();
    auto fnv = [](const std::vector<uint8_t>& bytes) {
        uint64_t h = 0xcbf29ce484222325ull;
        for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
        return h;
    };
    std::vector<uint8_t> all(pixels);
    all.insert(all.end(), dac.begin(), dac.end());
    EXPECT_EQ(host::frame_hash_fnv1a(f), fnv(all));
    std::vector<uint64_t> seen;
    // Every byte place of a word and of a 16-byte step, the last pixel, the DAC.
    for (size_t at : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(15), size_t(16), size_t(63999), size_t(64700)}) {
        uint8_t& b = at < 64000 ? pixels[at] : dac[at - 64000];
        for (uint8_t v : {uint8_t(1), uint8_t(0x80)}) {
            b = v;
            seen.push_back(host::frame_hash(f));
            b = 0;
        }
    }
    seen.push_back(host::frame_hash(f));
    // Two steps of one lane swapped: a sprite and the ground it moved over.
    pixels[0] = 1, pixels[64] = 2;
    seen.push_back(host::frame_hash(f));
    pixels[0] = 2, pixels[64] = 1;
    seen.push_back(host::frame_hash(f));
    pixels.assign(64000, 0);
    f.text_mode = true;
    seen.push_back(host::frame_hash(f));
    text[3999] = 1;
    seen.push_back(host::frame_hash(f));
    text[3999] = 0;
    dac[47] = 1;
    seen.push_back(host::frame_hash(f));
    dac[48] = 1;  // beyond the 16 text colours: not shown
    EXPECT_EQ(host::frame_hash(f), seen.back());
    std::vector<uint64_t> sorted = seen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two different pictures, one hash";
}

TEST_F(HeadlessTest, TextModeHashFollowsTheCharacters) {
    attach("", {.max_frames = 3, .hash = host::FrameHash::word});
    TWLwait(1);
    machine->bios().print("x");
    run_until_off();
    ASSERT_EQ(screen->frame_count(), 3u);
    EXPECT_NE(screen->hashes()[0], screen->hashes()[1]);
    EXPECT_EQ(screen->hashes()[1], screen->hashes()[2]);
}

TEST_F(HeadlessTest, HashFileListsEveryFrame) {
    twl_testing::TempDir dir;
    attach("", {.max_frames = 4, .hash = host::FrameHash::word});
    run_until_off();
    const std::string file = (dir.path / "hashes.txt").string();
    ASSERT_TRUE(screen->write_hashes(file));
    std::istringstream in(dir.read("hashes.txt"));
    uint64_t frame = 0;
    std::string hex;
    for (uint64_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(in >> frame >> hex);
        EXPECT_EQ(frame, i);
        EXPECT_EQ(std::stoull(hex, nullptr, 16), screen->hashes()[i]);
        EXPECT_EQ(hex.size(), 16u);
    }
    EXPECT_FALSE(in >> frame);
    EXPECT_FALSE(screen->write_hashes((dir.path / "missing" / "h.txt").string()));
}

// ---- placing the screen in a window ----

TEST(FitScreen, IntegerScalesWithFourThirdsOptionTextFillsTheWindow) {
    // The wanted rectangle is x, y, width and height in window pixels, centred. With the aspect
    // option a 320x200 picture grows in steps of 320x240: 1000x700 has room for 2x, 640x480,
    // leaving margins of 180 and 110. Where even 1x is too large the offsets turn negative: (200 -
    // 320) / 2 = -60.
    struct Case {
        int w, h, pic_w, pic_h;
        bool aspect;
        host::ScreenRect want;
    } cases[] = {
        {1600, 1200, 320, 200, true, {0, 0, 1600, 1200}},   // 5x6: exact 4:3
        {960, 720, 320, 200, true, {0, 0, 960, 720}},
        {1000, 700, 320, 200, true, {180, 110, 640, 480}},  // height limits to 2x
        {1920, 1080, 320, 200, true, {320, 60, 1280, 960}},  // 4x: 4.5x would not be integer
        {1280, 800, 320, 200, false, {0, 0, 1280, 800}},
        {1000, 700, 320, 200, false, {20, 50, 960, 600}},
        {200, 100, 320, 200, true, {-60, -70, 320, 240}},   // never below 1x
        // Text: a whole multiple of 2 or more when it fits, else the largest exact 4:3 (8:5).
        {960, 720, 640, 400, true, {0, 0, 960, 720}},
        {1024, 768, 640, 400, true, {0, 0, 1024, 768}},
        {1000, 700, 640, 400, true, {34, 0, 932, 699}},
        {1280, 960, 640, 400, true, {0, 0, 1280, 960}},
        {1920, 1080, 640, 400, true, {320, 60, 1280, 960}},
        {2000, 1500, 640, 400, true, {40, 30, 1920, 1440}},  // 3x
        {1280, 800, 640, 400, false, {0, 0, 1280, 800}},
        {1000, 700, 640, 400, false, {0, 37, 1000, 625}},
        {300, 200, 640, 400, true, {18, 1, 264, 198}},  // smaller than 640x480: shrunk, same shape
    };
    for (const Case& c : cases) {
        // The picture width picks the function. For text in 1000x700 no whole multiple of 2 fits,
        // so the largest exact 4:3 size is used: 233 units of 4x3 are 932x699, with x = 68 / 2 =
        // 34 and y = 1 / 2, rounded down to 0.
        host::ScreenRect r = c.pic_w == host::kTextWidth ? host::fit_text_screen(c.w, c.h, c.aspect)
                                                           : host::fit_screen(c.w, c.h, c.pic_w, c.pic_h, c.aspect);
        const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h) + " of " + std::to_string(c.pic_w);
        EXPECT_EQ(r.x, c.want.x) << at;
        EXPECT_EQ(r.y, c.want.y) << at;
        EXPECT_EQ(r.w, c.want.w) << at;
        EXPECT_EQ(r.h, c.want.h) << at;
    }
}

// ---- sound ----

// Plays a rising ramp from a raw file for `frames` retraces into `screen`.
void play_ramp(const fs::path& dir, int frames, host::HeadlessFrontEnd& screen) {
    std::string ramp;
    for (int i = 0; i < 3000; ++i) ramp += char(i & 0xFF);
    std::ofstream(dir / "RAMP.RAW", std::ios::binary) << ramp;
    pc::MachineConfig cfg;
    cfg.disk.drives = {pc::DriveConfig{'C', dir.string()}};
    pc::Machine machine(cfg);
    twl::Program program(machine);
    machine.set_front_end(&screen);
    EXPECT_EQ(TWLinit(0, 1), 0);
    EXPECT_EQ(TWLinstallsound(4, 0x220, 7, 1), 0);
    TWLsetfrequency(8000);
    EXPECT_EQ(TWLloadrawsound(1, "RAMP.RAW", 0, 3000), 0);
    TWLplaysound(1, 1, 1);
    TWLwait(uint16_t(frames));
    TWLclose();
}

// The ramp with the headless front end writing the card's output to a WAV.
std::string played_wav(const fs::path& dir, int frames) {
    host::HeadlessFrontEnd screen("", {"", 0, (dir / "OUT.WAV").string()});
    play_ramp(dir, frames, screen);
    EXPECT_TRUE(screen.write_audio());
    EXPECT_EQ(screen.audio_rate(), 8000u);
    std::ifstream in(dir / "OUT.WAV", std::ios::binary);
    std::string wav((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(wav.substr(44), std::string(screen.audio().begin(), screen.audio().end()));
    return wav;
}

TEST(HeadlessAudio, WavHoldsEveryByteTheCardPlayedAndIsTheSameEachRun) {
    twl_testing::TempDir dir;
    std::string wav = played_wav(dir.path, 70);
    ASSERT_GT(wav.size(), 44u + 7000);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(uint8_t(wav[22]), 1) << "mono";
    EXPECT_EQ(uint8_t(wav[24]) | uint8_t(wav[25]) << 8, 8000);
    EXPECT_EQ(uint8_t(wav[34]), 8) << "8 bits";
    uint32_t size = uint8_t(wav[40]) | uint8_t(wav[41]) << 8 | uint8_t(wav[42]) << 16;
    EXPECT_EQ(size, wav.size() - 44);
    // The ramp, from the third block the card played.
    EXPECT_EQ(uint8_t(wav[44 + 512 + 100]), 100);
    EXPECT_EQ(played_wav(dir.path, 70), wav) << "deterministic on virtual time";
}

// A tone a second at 8,000 Hz, then a second at 22,222 Hz: one file at the
// higher rate, each second as long as it played and the tone at its pitch.
TEST(HeadlessAudio, WavOfTwoRatesIsResampledToTheHigher) {
    twl_testing::TempDir dir;
    std::string tone;
    for (int i = 0; i < 30000; ++i) tone += char(std::lround(128 + 60 * std::sin(2 * M_PI * 500 * i / 8000.0)));
    std::ofstream(dir.path / "TONE.RAW", std::ios::binary) << tone;
    pc::MachineConfig cfg;
    cfg.disk.drives = {pc::DriveConfig{'C', dir.path.string()}};
    pc::Machine machine(cfg);
    twl::Program program(machine);
    host::HeadlessFrontEnd screen("", {"", 0, (dir.path / "OUT.WAV").string()});
    machine.set_front_end(&screen);
    ASSERT_EQ(TWLinit(0, 1), 0);
    ASSERT_EQ(TWLinstallsound(4, 0x220, 7, 1), 0);
    ASSERT_EQ(TWLloadrawsound(1, "TONE.RAW", 0, 30000), 0);
    TWLsetfrequency(8000);
    TWLplaysound(1, 1, 1);
    TWLwait(70);
    TWLsetfrequency(22050);  // time constant 211: 45 µs, 22,222 Hz
    TWLwait(70);
    TWLclose();
    ASSERT_TRUE(screen.write_audio());
    EXPECT_EQ(screen.audio_rate(), 22222u);
    std::ifstream in(dir.path / "OUT.WAV", std::ios::binary);
    std::string wav((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(uint8_t(wav[24]) | uint8_t(wav[25]) << 8, 22222 & 0xFFFF);
    const double seconds = double(wav.size() - 44) / 22222;
    EXPECT_NEAR(seconds, 2.0, 0.03);
    // The tone at 500 Hz in the first second, 1,389 Hz (500 * 22,222 / 8,000)
    // in the second: count its rising zero crossings in the middle of each.
    auto crossings = [&](double from, double to) {
        int n = 0;
        for (size_t i = 44 + size_t(from * 22222); i < 44 + size_t(to * 22222); ++i)
            n += uint8_t(wav[i - 1]) < 128 && uint8_t(wav[i]) >= 128;
        return n;
    };
    EXPECT_NEAR(crossings(0.2, 0.8), 300, 2);
    EXPECT_NEAR(crossings(1.2, 1.8), 833, 2);
}

// A long run with sound keeps no samples nobody asked for.
TEST(HeadlessAudio, SamplesAreKeptOnlyWhenAskedFor) {
    twl_testing::TempDir dir;
    for (bool keep : {false, true}) {
        host::HeadlessFrontEnd screen("", {.capture_dir = "", .keep_audio = keep});
        play_ramp(dir.path, 70, screen);
        EXPECT_EQ(screen.audio().size() > 7000, keep) << keep;
        EXPECT_EQ(screen.audio().empty(), !keep) << keep;
        EXPECT_TRUE(screen.write_audio());  // no path: nothing to write
    }
}

}  // namespace
