// The command line of TWLrun, read in-process.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <tarnwell/run.h>

#include "run/options.h"
#include "temp_dir.h"

namespace {

using Args = std::vector<std::string>;

struct RunOptions : ::testing::Test {
    TempDir tmp;
    std::string data = tmp.path.string();
    twl_run::Options parse(Args args) { return twl_run::parse_options(args, data); }
    // The message of the bad option, or "" when the line was taken.
    std::string complaint(const Args& args) {
        try {
            parse(args);
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(RunOptions, ValuesReachTheMachineAndTheRun) {
    struct Case {
        Args args;
        std::function<bool(const twl_run::Options&)> holds;
        const char* what;
    } cases[] = {
        {{}, [](auto& o) { return !o.headless && o.frames == 0 && !o.machine.virtual_time; }, "window on real time"},
        {{"--headless"}, [](auto& o) { return o.machine.virtual_time && o.frames == twl_run::kDefaultHeadlessFrames; }, "headless default frames"},
        {{"--headless", "--frames=0"}, [](auto& o) { return o.frames == 0; }, "no frame limit, value after ="},
        {{"--headless", "--script-text", "5 quit"}, [](auto& o) { return o.script == "5 quit"; }, "script text"},
        {{"--ems-pages", "2048"}, [](auto& o) { return o.machine.ems.free_pages == 2048 && o.machine.ems.total_pages >= 2048; }, "most pages"},
        {{"--no-ems"}, [](auto& o) { return !o.machine.ems.present; }, "no manager"},
        {{"--conventional-kb", "10"}, [](auto& o) { return o.machine.dos.program_reserve == 10240; }, "reserve"},
        {{"--cpu", "8088"}, [](auto& o) { return o.machine.cpu == pc::CpuModel::i8086; }, "8088 is an 8086"},
        {{}, [&](auto& o) { return o.machine.disk.drives.at(0).host_dir == data; }, "default data folder is drive C:"},
        {{"--help"}, [](auto& o) { return o.help; }, "help"},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.holds(parse(c.args))) << c.what;
}

TEST_F(RunOptions, BadLinesAreExplained) {
    const std::string too_long(5000, 'x');  // longer than any host path
    tmp.write("FILE", "");
    struct Case {
        Args args;
        const char* says;
    } cases[] = {
        {{"--cpu", "186"}, "--cpu takes 8086, 286 or 386"},
        {{"--ems-pages", "2049"}, "from 0 to 2048"},
        {{"--frames", "-1"}, "needs a number"},
        {{"--frames", "5"}, "need --headless"},
        {{"--conventional-kb"}, "needs a value"},
        {{"--no-ems=1"}, "takes no value"},
        {{"-x"}, "unknown option"},
        {{"--data", "/nonexistent/twl"}, "does not exist"},
        {{"--data", (tmp.path / "FILE").string()}, "does not exist"},
        {{"--data", too_long}, "cannot be used"},
        {{"--capture-dir", "/" + too_long}, "cannot be used"},
        {{"--capture-dir", (tmp.path / "FILE" / "sub").string()}, "does not exist"},
        {{"--headless", "--script", "/nonexistent/script.txt"}, "cannot read the script"},
    };
    for (const Case& c : cases) {
        const std::string said = complaint(c.args);
        EXPECT_NE(said.find(c.says), std::string::npos) << c.args.back().substr(0, 40) << ": " << said.substr(0, 80);
    }
}

// A path the host refuses to examine ends the run with status 2 before any
// machine is built.
TEST_F(RunOptions, TheRunEndsWithStatusTwo) {
    std::string too_long = "--capture-dir=" + std::string(5000, 'y');
    char name[] = "prog";
    for (std::string option : {too_long, std::string("--data=/nonexistent/twl")}) {
        char* argv[] = {name, option.data(), nullptr};
        EXPECT_EQ(TWLrun([] { FAIL() << "the program ran"; }, "t", 2, argv), 2) << option.substr(0, 20);
    }
}

}  // namespace
