// TWLrun: its command line, read in-process, and its choice of the folder
// that becomes drive C:.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <tarnwell/run.h>

#include "run/data_files.h"
#include "run/options.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

// Checks TWLrun's handling of its command line and its choice of data folder by calling the
// parsing and search functions directly. The fixture hands each argument list to parse_options
// with a temporary folder as the default data folder, and turns a rejected line into its message
// text. The tests below feed it tables of accepted and refused lines, and one goes through TWLrun
// itself to see the exit status. The DataFiles tests need no fixture: they build small folder
// trees and compare the folder picked, the files reported missing and the order searched.
struct RunOptions : ::testing::Test {
    twl_testing::TempDir tmp;
    // Built from tmp, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    std::string data = tmp.path.string();
    twl_run::Options parse(Args args) { return twl_run::parse_options(args, data); }
    // The message of the bad option, or "" when the line was taken.
    std::string complaint(const Args& args) {
        // Only std::invalid_argument counts as an explained refusal. Another exception type passes
        // through and fails the test, so an option that breaks in some other way is not mistaken
        // for one that was properly refused.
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
        // The lambdas in the table take auto&, which becomes const Options& when called through
        // this signature, so one table can check unrelated fields.
        std::function<bool(const twl_run::Options&)> holds;
        const char* what;
    } cases[] = {
        {{}, [](auto& o) { return !o.headless && o.frames == 0 && !o.machine.virtual_time; }, "window on real time"},
        {{"--headless"}, [](auto& o) { return o.machine.virtual_time && o.frames == twl_run::kDefaultHeadlessFrames; }, "headless default frames"},
        {{"--headless", "--frames=0"}, [](auto& o) { return o.frames == 0; }, "no frame limit, value after ="},
        {{"--headless", "--script-text", "5 quit"}, [](auto& o) { return o.script == "5 quit"; }, "script text"},
        {{"--headless", "--hashes", "h"}, [](auto& o) { return o.hashes_file == "h" && !o.hashes_fast; }, "hashes"},
        {{"--headless", "--hashes-fast", "h"}, [](auto& o) { return o.hashes_file == "h" && o.hashes_fast; }, "fast hashes"},
        {{"--ems-pages", "2048"}, [](auto& o) { return o.machine.ems.free_pages == 2048 && o.machine.ems.total_pages >= 2048; }, "most pages"},
        {{"--no-ems"}, [](auto& o) { return !o.machine.ems.present; }, "no manager"},
        {{"--conventional-kb", "10"}, [](auto& o) { return o.machine.dos.program_reserve == 10240; }, "reserve"},
        {{"--cpu", "8088"}, [](auto& o) { return o.machine.cpu == pc::CpuModel::i8086; }, "8088 is an 8086"},
        {{}, [&](auto& o) { return o.machine.disk.drives.at(0).host_dir == data; }, "default data folder is drive C:"},
        {{}, [](auto& o) { return o.machine.keyboard.repeat && o.machine.keyboard.repeat_delay == std::chrono::milliseconds(500); }, "PC repeat"},
        {{"--key-repeat", "250,30"}, [](auto& o) {
             // The rate is in repeats a second and is kept as a period in whole nanoseconds:
             // 1,000,000,000 / 30 = 33,333,333.3, with the fraction dropped.
             return o.machine.keyboard.repeat && o.machine.keyboard.repeat_delay == std::chrono::milliseconds(250) &&
                    o.machine.keyboard.repeat_period == pc::Nanos(33'333'333);
         }, "key repeat delay and rate"},
        {{"--key-repeat=off"}, [](auto& o) { return !o.machine.keyboard.repeat; }, "no key repeat"},
        {{"--help"}, [](auto& o) { return o.help; }, "help"},
        {{"--headless", "--script-text", "5 quit", "--inspect", "3:a \"b\".png"},
         [](auto& o) { return o.script == "5 quit\n3 inspect \"a \\\"b\\\".png\"\n"; }, "inspect after the script"},
    };
    // A line refused here throws out of parse and ends the whole test, so the cases after it do
    // not run; a wrong value only fails its own case.
    for (const Case& c : cases) EXPECT_TRUE(c.holds(parse(c.args))) << c.what;
}

TEST_F(RunOptions, BadLinesAreExplained) {
    const std::string too_long(5000, 'x');  // longer than any host path
    // An empty regular file, used both where a folder is wanted and as an impossible parent in
    // paths such as FILE/sub.
    tmp.write("FILE", "");
    const std::string fifo = (tmp.path / "FIFO").string(), folder = tmp.path.string();
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // here does. Code that opened the path before checking its kind would hang the test instead of
    // failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        Args args;
        // A fragment to be found anywhere in the message, so the wording around it may change
        // without breaking the case.
        std::string says;
    } cases[] = {
        {{"--cpu", "186"}, "--cpu takes 8086, 286 or 386"},
        {{"--ems-pages", "2049"}, "from 0 to 2048"},
        {{"--frames", "-1"}, "needs a number"},
        {{"--key-repeat", "500"}, "a delay and a rate such as 500,10.9"},
        {{"--key-repeat", "500,0"}, "a delay and a rate"},
        {{"--key-repeat", "500,10.9x"}, "a delay and a rate"},
        {{"--key-repeat", "0,10"}, "at least 1 ms"},
        {{"--key-repeat", "20000,10"}, "from 0 to 10000"},
        {{"--frames", "5"}, "need --headless"},
        {{"--inspect", "5:v.png"}, "need --headless"},
        {{"--headless", "--inspect", "v.png"}, "needs FRAME:FILE.png"},
        {{"--headless", "--inspect", "5:"}, "needs FRAME:FILE.png"},
        {{"--headless", "--inspect", "x:v.png"}, "needs a number"},
        {{"--headless", "--hashes", "a", "--hashes-fast", "b"}, "one hash file only"},
        {{"--conventional-kb"}, "needs a value"},
        {{"--no-ems=1"}, "takes no value"},
        {{"-x"}, "unknown option"},
        {{"--data", "/nonexistent/twl"}, "does not exist"},
        {{"--data", (tmp.path / "FILE").string()}, "is not a folder"},
        {{"--capture-dir", fifo}, "is not a folder"},
        {{"--data", too_long}, "cannot be used"},
        {{"--capture-dir", "/" + too_long}, "cannot be used"},
        {{"--capture-dir", (tmp.path / "FILE" / "sub").string()}, "does not exist"},
        {{"--headless", "--script", "/nonexistent/script.txt"}, "cannot read the script"},
        {{"--headless", "--script", folder}, "is a folder, not a file"},
        {{"--headless", "--script", fifo}, "is not a regular file"},  // refused, not waited on
        {{"--headless", "--hashes", fifo}, "--hashes " + fifo + ": it is not a regular file"},
        {{"--headless", "--record", folder}, "it is a folder"},
        {{"--headless", "--capture-last", "/dev/null"}, "not a regular file"},
        {{"--headless", "--audio", (tmp.path / "FILE" / "a.wav").string()}, "does not exist"},
        {{"--record-script", fifo}, "--record-script"},
    };
    for (const Case& c : cases) {
        const std::string said = complaint(c.args);
        // An accepted line gives an empty message, in which no fragment is found, so wrong
        // acceptance fails here too. The cuts to 40 and 80 characters keep the 5000-character
        // paths out of the test output.
        EXPECT_NE(said.find(c.says), std::string::npos) << c.args.back().substr(0, 40) << ": " << said.substr(0, 80);
    }
}

// A path the host refuses to examine ends the run with status 2 before any
// machine is built.
TEST_F(RunOptions, TheRunEndsWithStatusTwo) {
    // Option and value are joined by = so that each case is a single argument and argc is 2 for
    // both.
    std::string too_long = "--capture-dir=" + std::string(5000, 'y');
    char name[] = "prog";
    for (std::string option : {too_long, std::string("--data=/nonexistent/twl")}) {
        // argv needs writable char pointers, hence the local array for the name and the loop's own
        // copy of each option string.
        char* argv[] = {name, option.data(), nullptr};
        // The callback fails the test if it is ever entered, so this checks both that the status
        // is 2 and that the error comes before the program starts.
        EXPECT_EQ(TWLrun([] { FAIL() << "the program ran"; }, "t", 2, argv), 2) << option.substr(0, 20);
    }
}

TEST(DataFiles, FirstFolderHoldingEveryFileElseTheOneHoldingMost) {
    twl_testing::TempDir tmp;
    const fs::path a = tmp.path / "a", b = tmp.path / "b", c = tmp.path / "c", none = tmp.path / "none";
    for (const fs::path& p : {a, b, c}) fs::create_directories(p);
    // The unnamed stream creates an empty file and closes it at once; only the names matter to the
    // search.
    std::ofstream(a / "one.dat");
    std::ofstream(b / "ONE.DAT");  // matched without regard to case
    std::ofstream(b / "two.dat");
    std::ofstream(c / "one.dat");
    std::ofstream(c / "two.dat");
    struct Case {
        std::vector<fs::path> folders;
        std::vector<std::string> files;
        fs::path folder;
        // The wanted files that the chosen folder lacks, even if another folder in the list has
        // them.
        std::vector<std::string> missing;
    } cases[] = {
        {{a, b, c}, {"one.dat", "two.dat"}, b, {}},             // b is the first with both
        {{c, b}, {"one.dat", "two.dat"}, c, {}},
        {{none, a, b}, {"one.dat", "two.dat"}, b, {}},          // a folder that does not exist is passed over
        {{a, b}, {"one.dat", "two.dat", "three.dat"}, b, {"three.dat"}},  // most files
        {{b, c}, {"two.dat", "three.dat"}, b, {"three.dat"}},   // a tie goes to the earlier
        {{a, none}, {"three.dat"}, none, {"three.dat"}},        // none anywhere: the last folder
        {{a, b}, {}, a, {}},
    };
    for (const Case& t : cases) {
        twl_run::DataChoice got = twl_run::choose_data_folder(t.folders, t.files);
        EXPECT_EQ(got.folder, t.folder) << t.folders.size() << " folders, " << t.files.size() << " files";
        EXPECT_EQ(got.missing, t.missing) << got.folder;
    }
}

// The paths under /opt are compared as text and need not exist. The second half builds a real
// tree, since default_data_folder depends on which folders are there.
TEST(DataFiles, SearchOrderAndMessages) {
    std::vector<fs::path> path = twl_run::data_search_path("/opt/game/bin/game", "../share/game/data");
    // Stops the test if the size is wrong, as the indexing below would otherwise run past the end.
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path[0], "/opt/game/bin/data");
    EXPECT_EQ(path[1], "/opt/game/bin");
    // The relative folder is taken from the program's folder, not the current one, and the .. is
    // resolved: /opt/game/bin with ../share/game/data gives /opt/game/share/game/data. An
    // unresolved path would compare unequal.
    EXPECT_EQ(path[2], "/opt/game/share/game/data");
    EXPECT_EQ(path[3], fs::current_path());
    // Without a folder of its own: share/NAME/data, NAME the program's file name.
    EXPECT_EQ(twl_run::data_search_path("/opt/game/bin/mygame", "").at(2), "/opt/game/share/mygame/data");
    EXPECT_EQ(twl_run::data_search_path("game", "").size(), 1u);  // no folder: the current directory only

    // A program naming no files: data beside it, else its installed folder, else here.
    twl_testing::TempDir tmp;
    // Neither the program nor its bin folder exists yet, so the first call finds no candidate and
    // falls back to the current folder.
    const fs::path program = tmp.path / "bin" / "game";
    EXPECT_EQ(twl_run::default_data_folder(program, ""), ".");
    // The folders are created from the least preferred to the most. Each new one must win over
    // those already there, which proves the order of preference; created the other way round, the
    // later checks would show nothing.
    fs::create_directories(tmp.path / "share" / "game" / "data");
    EXPECT_EQ(twl_run::default_data_folder(program, ""), tmp.path / "share" / "game" / "data");
    fs::create_directories(tmp.path / "bin" / "data");
    EXPECT_EQ(twl_run::default_data_folder(program, ""), tmp.path / "bin" / "data");

    twl_run::DataChoice choice{"/x", {"a.bmp", "b.fnt"}};
    // One message for each missing file, in the order given. The folders named come from the
    // second argument, the whole list searched, and not just from the chosen folder /x.
    EXPECT_EQ(twl_run::missing_messages(choice, {"/x", "/y"}),
              (std::vector<std::string>{"a.bmp not found (looked in /x, /y)", "b.fnt not found (looked in /x, /y)"}));
}

}  // namespace
