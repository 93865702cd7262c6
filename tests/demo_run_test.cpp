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

struct Result {
    int status = -1;
    std::string output;  // stdout and stderr
};

Result run_demo(const std::string& args) {
    const std::string cmd = "'" TWL_BINARY_DIR "/twldemo2' " + args + " 2>&1";
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

struct DemoRun : ::testing::Test {
    TempDir tmp;
    const fs::path& dir = tmp.path;
    std::string headless(const std::string& more) { return "--headless --capture-dir '" + dir.string() + "' " + more; }
};

TEST_F(DemoRun, MachineOptionsShowEachStartUpMessage) {
    struct Case {
        const char* options;
        const char* first;
        const char* second;
    } cases[] = {
        {"", "Ems setup ok", "conventional memory setup ok"},
        {"--no-ems", "unable to find memory manager", "conventional memory setup ok"},
        {"--ems-pages 15", "not enogh free EMS memory", "conventional memory setup ok"},
        {"--ems-pages 16", "Ems setup ok", "conventional memory setup ok"},
        {"--conventional-kb 10", "Ems setup ok", "Not enough convetional memory"},
        {"--cpu 286", "twl requires a 386 cpu or better", "conventional memory setup ok"},
        {"--cpu 8086 --no-ems", "twl requires a 386 cpu or better", "conventional memory setup ok"},
    };
    for (const Case& c : cases) {
        fs::remove(dir / "start.txt");
        Result r = run_demo(headless(std::string("--script-text '30 text start.txt; 200 quit' ") + c.options));
        EXPECT_EQ(r.status, 0) << c.options << "\n" << r.output;
        EXPECT_EQ(tmp.read("start.txt").substr(0, 100).find(std::string(c.first) + "\n" + c.second + "\n"), 0u)
            << c.options;
    }
}

TEST_F(DemoRun, FailedStartEndsByItselfInTextMode) {
    Result r = run_demo(headless("--no-ems --script-text '100 text end.txt'"));
    EXPECT_EQ(r.status, 0) << r.output;
    // 60 retraces of messages, then the end: far fewer frames than the limit.
    unsigned frames = 0;
    ASSERT_EQ(std::sscanf(r.output.c_str(), "frames %u", &frames), 1) << r.output;
    EXPECT_GE(frames, 60u);
    EXPECT_LT(frames, 100u);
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
    int n = 0;
    while (std::getline(lines, line)) EXPECT_EQ(line.substr(0, line.find(' ')), std::to_string(n++));
    EXPECT_EQ(n, 25);
    // The same run again gives the same frames.
    Result again = run_demo(headless("--frames 25 --hashes '" + (dir / "h2.txt").string() + "'"));
    EXPECT_EQ(tmp.read("h2.txt"), h);
}

TEST_F(DemoRun, ScriptFromAFileAndCaptures) {
    std::ofstream(dir / "s.txt") << "# capture the start-up screen\n20 capture start.png\n21 quit\n";
    Result r = run_demo(headless("--script '" + (dir / "s.txt").string() + "'"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_GT(fs::file_size(dir / "start.png"), 100u);
}

TEST_F(DemoRun, BadCommandLinesExplainAndExitTwo) {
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
        EXPECT_EQ(r.output.rfind("twldemo2: ", 0), 0u) << args << "\n" << r.output;
    }
}

TEST_F(DemoRun, HelpPrintsUsage) {
    Result r = run_demo("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.rfind("usage: twldemo2", 0), 0u);
    EXPECT_NE(r.output.find("--conventional-kb"), std::string::npos);
}

}  // namespace
