// The demonstration program's command line, run as a user would: headless,
// with the machine options that make each start-up message appear.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the built demo as a separate process through the shell and judges it from outside: by its
// exit status, its printed text and the files it leaves in a temporary folder. A test puts
// together an argument string, mostly with the fixture's headless(), run_demo adds the program's
// path, and run_command waits for the end and hands back a Result. The fixture is built anew for
// each test, but runs within one test share its folder, so their files need different names or
// must be removed in between.
struct Result {
    // Stays -1 when the shell could not be started, which no real exit status (0 to 255) can be
    // mistaken for.
    int status = -1;
    std::string output;  // stdout and stderr
};

// Runs a shell command, stdout and stderr together.
Result run_command(const std::string& cmd) {
    Result r;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    // Appending by length keeps zero bytes, and reading until the end before pclose keeps the
    // child from blocking on a full pipe.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    int st = pclose(p);
    // pclose returns a wait status, not the exit code: on Linux exit 12 arrives as 12 * 256 = 3072
    // and has to be unpacked.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Runs the demo with `args`, from the folder `cwd` when one is given.
Result run_demo(const std::string& args, const std::string& cwd = "") {
    // The paths are quoted here, but `args` goes to the shell as it is, so callers quote their own
    // values. With `&&` a failing cd leaves the demo unstarted, and the status is then that of cd.
    return run_command((cwd.empty() ? "" : "cd '" + cwd + "' && ") + "'" TWL_BINARY_DIR "/twldemo2' " + args);
}

// The frame count a headless run printed at its end; -1 if none.
int frames_of(const Result& r) {
    int n = 0;
    const size_t at = r.output.find("frames ");
    return at != std::string::npos && std::sscanf(r.output.c_str() + at, "frames %d", &n) == 1 ? n : -1;
}

struct DemoRun : ::testing::Test {
    twl_testing::TempDir tmp;
    // Refers to tmp's own path, so tmp has to stay declared above it.
    const fs::path& dir = tmp.path;
    // Relative names in a script, such as start.txt, end up in this folder, where the tests look
    // for them.
    std::string headless(const std::string& more) { return "--headless --capture-dir '" + dir.string() + "' " + more; }
};

// Pages 15 and 16 sit on both sides of the limit; 16 is also what the four layers of four pages
// read by layer_pixels need. When both set-ups fail, both messages appear but the status is that
// of the first: 11, not 14.
TEST_F(DemoRun, MachineOptionsShowEachStartUpMessageAndExitStatus) {
    struct Case {
        const char* options;
        const char* first;
        const char* second;
        int status;  // a failed start ends with 10 + TWLinit's code, or 14
    } cases[] = {
        {"", "Ems setup ok", "conventional memory setup ok", 0},
        {"--no-ems", "unable to find memory manager", "conventional memory setup ok", 12},
        {"--ems-pages 15", "not enogh free EMS memory", "conventional memory setup ok", 13},
        {"--ems-pages 16", "Ems setup ok", "conventional memory setup ok", 0},
        {"--conventional-kb 10", "Ems setup ok", "Not enough convetional memory", 14},
        {"--cpu 286", "twl requires a 386 cpu or better", "conventional memory setup ok", 11},
        {"--cpu 8086 --no-ems", "twl requires a 386 cpu or better", "conventional memory setup ok", 11},
        {"--cpu 286 --conventional-kb 10", "twl requires a 386 cpu or better", "Not enough convetional memory", 11},
    };
    for (const Case& c : cases) {
        // Without this, a run that wrote no screen could pass on the file of the case before it.
        fs::remove(dir / "start.txt");
        // Frame 30 falls while the messages still stand; the quit at 200 ends the starts that
        // succeed.
        Result r = run_demo(headless(std::string("--script-text '30 text start.txt; 200 quit' ") + c.options));
        EXPECT_EQ(r.status, c.status) << c.options << "\n" << r.output;
        // Position 0 means the screen begins with these two lines. The longest pair is 33 + 29 =
        // 62 characters, well within the 100 kept.
        EXPECT_EQ(tmp.read("start.txt").substr(0, 100).find(std::string(c.first) + "\n" + c.second + "\n"), 0u)
            << c.options;
    }
}

TEST_F(DemoRun, FailedStartEndsByItselfInTextMode) {
    Result r = run_demo(headless("--no-ems --script-text '100 text end.txt'"));
    EXPECT_EQ(r.status, 12) << r.output;
    // 60 retraces of messages, then the end: far fewer frames than the limit.
    unsigned frames = 0;
    const size_t at = r.output.find("frames ");
    ASSERT_NE(at, std::string::npos) << r.output;
    ASSERT_EQ(std::sscanf(r.output.c_str() + at, "frames %u", &frames), 1) << r.output;
    EXPECT_GE(frames, 60u);
    EXPECT_LT(frames, 100u);
    // The script's frame 100 was not reached, so its text file must be missing.
    EXPECT_FALSE(fs::exists(dir / "end.txt"));
}

TEST_F(DemoRun, FrameLimitAndHashFile) {
    const fs::path hashes = dir / "h.txt";
    Result r = run_demo(headless("--frames 25 --hashes '" + hashes.string() + "'"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("frames 25"), std::string::npos) << r.output;
    std::string h = tmp.read("h.txt");
    std::istringstream lines(h);
    std::string line;
    // Each line has to open with its own frame number, counted from 0, so 25 frames give 0 to 24.
    int n = 0;
    while (std::getline(lines, line)) EXPECT_EQ(line.substr(0, line.find(' ')), std::to_string(n++));
    EXPECT_EQ(n, 25);
    // The same run again gives the same frames.
    Result again = run_demo(headless("--frames 25 --hashes '" + (dir / "h2.txt").string() + "'"));
    // Compares the hashes too, so anything in the picture that depended on the host's clock or on
    // chance would show up here.
    EXPECT_EQ(tmp.read("h2.txt"), h);
}

// Hash files written by earlier versions still compare: the title's first
// frame and the main menu have the FNV-1a values they always had.
TEST_F(DemoRun, FnvHashesMatchEarlierVersions) {
    Result r = run_demo(headless("--frames 401 --hashes '" + (dir / "f.txt").string() + "'"));
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string h = tmp.read("f.txt");
    EXPECT_EQ(h.substr(0, 19), "0 6c9a83d556b7630c\n");
    EXPECT_NE(h.find("\n400 4e291f59a195af79\n"), std::string::npos) << h.substr(h.size() - 100);
}

// A headless run loads no window, sound or display library (the dynamic
// loader lists every file it opens).
TEST_F(DemoRun, HeadlessRunLoadsNoWindowLibraries) {
    Result r = run_command("LD_DEBUG=files '" TWL_BINARY_DIR "/twldemo2' " +
                           headless("--frames 30 --capture-last '" + (dir / "last.png").string() + "'"));
    EXPECT_EQ(r.status, 0) << r.output;
    ASSERT_NE(r.output.find("file=libpng"), std::string::npos) << "the loader's list is missing\n" << r.output;
    for (const char* library : {"libSDL2", "libX11", "libxcb", "libasound", "libpulse", "libwayland"})
        EXPECT_EQ(r.output.find(library), std::string::npos) << library;
}

TEST_F(DemoRun, ScriptFromAFileAndCaptures) {
    // The temporary stream is closed at the end of this statement, so the script is on disk before
    // the demo reads it.
    std::ofstream(dir / "s.txt") << "# capture the start-up screen\n20 capture start.png\n21 quit\n";
    Result r = run_demo(headless("--script '" + (dir / "s.txt").string() + "'"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_GT(fs::file_size(dir / "start.png"), 100u);
}

// The script waits for the main menu's caption in its yellow instead of
// guessing the frame the menu appears at; a colour never shown ends the run
// with an error.
TEST_F(DemoRun, AScriptWaitsForTheMenuOnTheScreen) {
    const std::string exit_to_dos = "0 capture menu.png; 1 tap Down; 3 tap Down; 5 tap Down; 7 tap Enter";
    Result r = run_demo(headless("--script-text '0 wait-pixel 102 51 0xFFD338 1000; " + exit_to_dos + "'"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_LT(frames_of(r), 400) << "the program ended by itself, after Exit to DOS: " << r.output;
    EXPECT_TRUE(fs::exists(dir / "menu.png"));

    Result never = run_demo(headless("--script-text '0 wait-pixel 102 51 0x123456 100; " + exit_to_dos + "'"));
    EXPECT_EQ(never.status, 1) << never.output;
    EXPECT_NE(never.output.find("script line 1: wait-pixel 102 51: not seen in 100 frames"), std::string::npos) << never.output;

    // Without a limit the wait lasts the run, here 200 frames; unseen, the run failed all the same.
    Result unlimited = run_demo(headless("--frames 200 --script-text '0 wait-pixel 102 51 0x123456; " + exit_to_dos + "'"));
    EXPECT_EQ(unlimited.status, 1) << unlimited.output;
    EXPECT_NE(unlimited.output.find("script line 1: wait-pixel 102 51: not seen, the program ended after frame"), std::string::npos)
        << unlimited.output;
}

// Down held in the main menu for a second: the make and six repeats move the
// highlight seven entries round its four, to "Exit to DOS", which Enter
// takes; with the repeat off the one Down reaches "Input Demos" instead.
TEST_F(DemoRun, ADownHeldWalksTheMenuAtTheKeyboardsRate) {
    const std::string script = "--script-text '400 press Down; 470 release Down; 500 tap Enter; 900 quit'";
    Result held = run_demo(headless(script));
    EXPECT_EQ(held.status, 0) << held.output;
    EXPECT_GT(frames_of(held), 500) << held.output;
    EXPECT_LT(frames_of(held), 900) << "ended by itself: " << held.output;
    Result once = run_demo(headless("--key-repeat off " + script));
    EXPECT_EQ(once.status, 0) << once.output;
    EXPECT_EQ(frames_of(once), 901) << "still running at the quit: " << once.output;
}

TEST_F(DemoRun, StartedFromAnotherFolderFindsItsData) {
    // Without --data, from a folder holding nothing: the same frames as with
    // the build's data folder named, and no complaint.
    const std::string frames = "--frames 420 --hashes '";
    Result named = run_demo(headless("--data '" TWL_BINARY_DIR "/data' " + frames + (dir / "named.txt").string() + "'"));
    Result found = run_demo(headless(frames + (dir / "found.txt").string() + "'"), dir.string());
    EXPECT_EQ(found.status, 0) << found.output;
    EXPECT_EQ(found.output.find("not found"), std::string::npos) << found.output;
    EXPECT_EQ(tmp.read("found.txt"), tmp.read("named.txt"));
    // Two empty files would also be equal, so the comparison above needs this check.
    EXPECT_FALSE(tmp.read("found.txt").empty());
}

TEST_F(DemoRun, MissingDataFilesAreNamedWithWhereItLooked) {
    fs::create_directories(dir / "empty");
    std::ofstream(dir / "empty" / "HITECH.FNT") << std::string(2305, '\0');  // names match without case
    Result r = run_demo(headless("--frames 30 --data '" + (dir / "empty").string() + "'"));
    EXPECT_EQ(r.status, 0) << r.output;  // it still runs
    EXPECT_NE(r.output.find("frames 30"), std::string::npos) << r.output;
    for (const char* name : {"twl.bmp", "demo2.pal", "hand.cur"})
        EXPECT_NE(r.output.find(std::string("twldemo2: ") + name + " not found (looked in " + (dir / "empty").string() + ")"),
                  std::string::npos)
            << name << "\n" << r.output;
    // Messages give the names in lower case, so this text is absent just when the upper-case
    // HITECH.FNT was accepted.
    EXPECT_EQ(r.output.find("hitech.fnt"), std::string::npos) << r.output;
}

// ImageMagick decodes the recording to the frames the captures show: text
// mode as it is, 320x200 doubled both ways; one image per frame, the delays
// adding up to the frames' times.
TEST_F(DemoRun, RecordedGifHoldsTheFramesTheCapturesShow) {
    if (std::system("command -v convert >/dev/null 2>&1 && command -v compare >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick is not installed";
    const fs::path gif = dir / "run.gif", last = dir / "last.png";
    // Frames count from 0, so a limit of 101 makes frame 100 the last one, and f100.png and
    // last.png must be the same picture.
    Result r = run_demo(headless("--frames 101 --record '" + gif.string() + "' --capture-last '" + last.string() +
                                 "' --script-text '10 capture f10.png; 70 capture f70.png; 100 capture f100.png'"));
    ASSERT_EQ(r.status, 0) << r.output;
    // Opens a quote that the file name added later must close, as in d + "f10.png'".
    const std::string d = "'" + dir.string() + "/";
    auto run = [](const std::string& cmd) { return run_command(cmd).output; };
    // The images of frames 10, 70 and 100 (the files keep their frame numbers).
    ASSERT_EQ(run("convert " + d + "run.gif' -coalesce -delete 0-9,11-69,71-99 " + d + "g-%d.png'"), "");
    // -sample repeats pixels without mixing colours, so the 320x200 captures reach the recording's
    // size exactly. f10 is text mode and needs no doubling.
    for (const char* f : {"f70", "f100"})
        ASSERT_EQ(run("convert " + d + f + ".png' -sample 200% " + d + f + "x2.png'"), "");
    // compare writes its count of differing pixels to stderr, which run_command merges in, so "0"
    // is the whole output for equal images and an error message fails the test.
    auto differing = [&](const std::string& a, const std::string& b) {
        return run("compare -metric AE " + d + a + "' " + d + b + "' null:");
    };
    EXPECT_EQ(differing("g-10.png", "f10.png"), "0");     // the start-up messages in text mode
    EXPECT_EQ(differing("g-70.png", "f70x2.png"), "0");   // the title fading in
    EXPECT_EQ(differing("g-100.png", "f100x2.png"), "0");
    // Shows that the comparison can tell two frames apart.
    EXPECT_NE(differing("g-70.png", "f100x2.png"), "0");
    EXPECT_EQ(tmp.read("last.png"), tmp.read("f100.png"));  // --capture-last: the final frame
    Result delays = run_command("identify -format '%T ' " + d + "run.gif'");
    int total = 0, images = 0;
    std::istringstream in(delays.output);
    for (int cs; in >> cs; ++images) total += cs;
    EXPECT_EQ(images, 101);
    // Delays are in hundredths of a second: 101 * 100 / 70 is 144 in whole numbers, and the 2
    // leaves room for rounding.
    EXPECT_NEAR(total, 101 * 100 / 70, 2) << delays.output;  // 70 frames a second
}

TEST_F(DemoRun, ScriptEventsAfterTheEndAreReported) {
    Result r = run_demo(headless("--no-ems --script-text '20 tap Esc; 500 capture late.png; 600 quit'"));
    EXPECT_EQ(r.status, 12) << r.output;
    EXPECT_NE(r.output.find("script line 1: capture at frame 500 did not happen: the program ended after frame"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("script line 1: quit at frame 600 did not happen"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("tap"), std::string::npos) << r.output;  // Esc was taken in time
    EXPECT_EQ(r.output.find("release"), std::string::npos) << r.output;
}

TEST_F(DemoRun, WithoutAScriptTheLastTextScreenIsPrinted) {
    Result r = run_demo("--headless --no-ems");
    EXPECT_EQ(r.status, 12);
    // The screen must follow directly after the frame count, with no other output between them.
    EXPECT_NE(r.output.find("frames 60\nunable to find memory manager\nconventional memory setup ok\n"), std::string::npos)
        << r.output;
    Result graphics = run_demo("--headless --frames 100");
    EXPECT_EQ(graphics.status, 0);
    EXPECT_NE(graphics.output.find("--capture-last"), std::string::npos) << graphics.output;  // how to keep it
}

TEST_F(DemoRun, BadCommandLinesExplainAndExitTwo) {
    // Some entries are wrong only in their setting: --frames works elsewhere together with
    // --headless, and is refused here without it.
    const char* bad[] = {
        "--cpu 186",
        "--ems-pages 3000",
        "--ems-pages x",
        "--conventional-kb",
        "--frames 5",
        "--no-ems=1",
        "--bogus",
        "--data /nonexistent/twl",
        "--headless --script /nonexistent/script.txt",
        "--headless --script-text '5 jump'",
    };
    for (const char* args : bad) {
        Result r = run_demo(args);
        EXPECT_EQ(r.status, 2) << args << "\n" << r.output;
        // rfind from position 0 can match only at the start, so the message must come first in the
        // output.
        EXPECT_EQ(r.output.rfind("twldemo2: ", 0), 0u) << args << "\n" << r.output;
    }
}

// A card base inside another device's ports is refused before anything runs
// or is written, naming that device; the bases next to them work.
TEST_F(DemoRun, CardBasesOverAnotherDevicesPortsAreRefused) {
    struct Case {
        const char* base;
        const char* names;  // "" when the base is free
    } cases[] = {
        {"200", "the game port's (201h)"}, {"3C0", "the VGA's (3C7h)"}, {"3D0", "the VGA's (3DAh)"},
        {"210", ""},                       {"3E0", ""},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "last.png");
        for (const char* mode : {"--headless --frames 5 --capture-last last.png", ""}) {
            if (!*mode && !*c.names) continue;  // a window is not opened here
            Result r = run_demo(std::string("--sb-base ") + c.base + " " + mode, dir.string());
            if (*c.names) {
                EXPECT_EQ(r.status, 2) << c.base << " " << mode << "\n" << r.output;
                EXPECT_NE(r.output.find(std::string("the sound card's ports ") + c.base + "h-"), std::string::npos)
                    << r.output;
                EXPECT_NE(r.output.find(c.names), std::string::npos) << r.output;
                EXPECT_FALSE(fs::exists(dir / "last.png")) << c.base;
            } else {
                EXPECT_EQ(r.status, 0) << c.base << "\n" << r.output;
                EXPECT_TRUE(fs::exists(dir / "last.png")) << c.base;
            }
        }
    }
}

TEST_F(DemoRun, HelpPrintsUsage) {
    Result r = run_demo("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.rfind("usage: twldemo2", 0), 0u);
    EXPECT_NE(r.output.find("--conventional-kb"), std::string::npos);
}

}  // namespace
