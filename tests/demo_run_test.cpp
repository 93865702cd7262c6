// The demonstration program's command line, run as a user would: headless,
// with the machine options that make each start-up message appear.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string output;  // stdout and stderr
};

// Runs the demo with `args`, from the folder `cwd` when one is given.
Result run_demo(const std::string& args, const std::string& cwd = "") {
    const std::string cmd =
        (cwd.empty() ? "" : "cd '" + cwd + "' && ") + "'" TWL_BINARY_DIR "/twldemo2' " + args + " 2>&1";
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct DemoRun : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("twl_demo_run_" + std::to_string(getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string headless(const std::string& more) { return "--headless --capture-dir '" + dir.string() + "' " + more; }
};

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
        fs::remove(dir / "start.txt");
        Result r = run_demo(headless(std::string("--script-text '30 text start.txt; 200 quit' ") + c.options));
        EXPECT_EQ(r.status, c.status) << c.options << "\n" << r.output;
        EXPECT_EQ(read_file(dir / "start.txt").substr(0, 100).find(std::string(c.first) + "\n" + c.second + "\n"), 0u)
            << c.options;
    }
}

TEST_F(DemoRun, FailedStartEndsByItselfInTextMode) {
    Result r = run_demo(headless("--no-ems --script-text '100 text end.txt'"));
    EXPECT_EQ(r.status, 12) << r.output;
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
    std::string h = read_file(hashes);
    std::istringstream lines(h);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) EXPECT_EQ(line.substr(0, line.find(' ')), std::to_string(n++));
    EXPECT_EQ(n, 25);
    // The same run again gives the same frames.
    Result again = run_demo(headless("--frames 25 --hashes '" + (dir / "h2.txt").string() + "'"));
    EXPECT_EQ(read_file(dir / "h2.txt"), h);
}

TEST_F(DemoRun, ScriptFromAFileAndCaptures) {
    std::ofstream(dir / "s.txt") << "# capture the start-up screen\n20 capture start.png\n21 quit\n";
    Result r = run_demo(headless("--script '" + (dir / "s.txt").string() + "'"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_GT(fs::file_size(dir / "start.png"), 100u);
}

TEST_F(DemoRun, StartedFromAnotherFolderFindsItsData) {
    // Without --data, from a folder holding nothing: the same frames as with
    // the build's data folder named, and no complaint.
    const std::string frames = "--frames 420 --hashes '";
    Result named = run_demo(headless("--data '" TWL_BINARY_DIR "/data' " + frames + (dir / "named.txt").string() + "'"));
    Result found = run_demo(headless(frames + (dir / "found.txt").string() + "'"), dir.string());
    EXPECT_EQ(found.status, 0) << found.output;
    EXPECT_EQ(found.output.find("not found"), std::string::npos) << found.output;
    EXPECT_EQ(read_file(dir / "found.txt"), read_file(dir / "named.txt"));
    EXPECT_FALSE(read_file(dir / "found.txt").empty());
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
    EXPECT_EQ(r.output.find("hitech.fnt"), std::string::npos) << r.output;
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
