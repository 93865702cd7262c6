// Output files of the front ends: only regular files, new or emptied, are
// written, and nothing waits on a FIFO; a script's outputs stay inside the
// capture folder; a write that fails part way is reported and leaks nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "full_disk.h"
#include "host/gif_writer.h"
#include "host/headless/headless.h"
#include "host/output_file.h"
#include "host/png_writer.h"
#include "host/script_writer.h"
#include "host/wav_writer.h"
#include "pc/machine.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::vector<uint32_t> kPicture(320 * 200, 0x123456);

// Each way the front ends write a file, given its path: whether it wrote.
struct Writer {
    const char* what;
    std::function<bool(const std::string&)> write;
};
const Writer kWriters[] = {
    {"png", [](const std::string& p) { return host::write_png(p, kPicture.data(), 320, 200); }},
    {"wav", [](const std::string& p) { const uint8_t s[4] = {1, 2, 3, 4}; return host::write_wav(p, s, 4, 8000); }},
    {"gif", [](const std::string& p) { return host::GifRecorder(p).ok(); }},
    {"script", [](const std::string& p) { return host::ScriptWriter(p).ok(); }},
    {"hashes", [](const std::string& p) { return host::HeadlessFrontEnd().write_hashes(p); }},
};

TEST(OutputFiles, OnlyRegularFilesAreWrittenAndNothingWaitsOnAFifo) {
    twl_testing::TempDir dir;
    const fs::path fifo = dir.path / "fifo", folder = dir.path / "folder", old = dir.path / "old.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    // A reader on the FIFO: a writer that opened it would not wait but
    // write into it, which is what must not happen.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const Writer& w : kWriters) {
        for (const fs::path& refused : {fifo, folder, fs::path("/dev/null"), dir.path / "missing" / "x"})
            EXPECT_FALSE(w.write(refused.string())) << w.what << " wrote to " << refused;
        char byte;
        EXPECT_LE(::read(reader, &byte, 1), 0) << w.what << " wrote into the FIFO";
        // A regular file is emptied and written; so is a new one.
        dir.write("old.bin", std::string(100000, 'x'));
        EXPECT_TRUE(w.write(old.string())) << w.what;
        EXPECT_LT(fs::file_size(old), 100000u) << w.what << " left the old contents";
        EXPECT_NE(dir.read("old.bin").substr(0, 1), "x") << w.what;
        EXPECT_TRUE(w.write((dir.path / (std::string("new.") + w.what)).string())) << w.what;
    }
    ::close(reader);
}

TEST(OutputFiles, OptionChecksSayWhyWithoutCreatingAnything) {
    twl_testing::TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0);
    dir.write("file", "");
    struct Case {
        fs::path path;
        const char* says;  // "" when it may be written
    } cases[] = {
        {dir.path / "fifo", "not a regular file"}, {dir.path, "is a folder"}, {"/dev/null", "not a regular file"},
        {dir.path / "no" / "x", "does not exist"}, {dir.path / "file" / "x", "does not exist"},
        {dir.path / "file", ""},                    {dir.path / "new", ""},
    };
    for (const Case& c : cases) {
        const std::string why = host::output_problem(c.path.string());
        if (*c.says) EXPECT_NE(why.find(c.says), std::string::npos) << c.path << ": " << why;
        else EXPECT_EQ(why, "") << c.path;
    }
    EXPECT_FALSE(fs::exists(dir.path / "new"));
}

// The names a script may give its outputs, and the links in the capture
// folder: nothing is written outside it.
TEST(OutputFiles, ScriptOutputsStayInsideTheCaptureFolder) {
    twl_testing::TempDir dir;
    const fs::path inside = dir.path / "captures", outside = dir.path / "outside";
    fs::create_directories(inside / "sub");
    fs::create_directories(outside);
    dir.write("outside/victim.png", "keep");
    fs::create_symlink(outside / "victim.png", inside / "link.png");
    fs::create_symlink(outside, inside / "away");
    fs::create_symlink("sub", inside / "near");
    for (const char* name : {"../outside/victim.png", "/etc/passwd", "sub/../../outside/victim.png", ""})
        EXPECT_FALSE(host::names_a_file_inside(name)) << name;
    for (const char* name : {"a.png", "sub/a.png", "sub/../b.png", "./c.png"})
        EXPECT_TRUE(host::names_a_file_inside(name)) << name;
    for (const char* name : {"link.png", "away/victim.png", "away/new.png", "../outside/victim.png"})
        EXPECT_LT(host::open_output_in(inside.string(), name), 0) << name;
    EXPECT_EQ(dir.read("outside/victim.png"), "keep");
    EXPECT_FALSE(fs::exists(outside / "new.png"));
    for (const char* name : {"near/x.png", "sub/../y.png"}) {
        const int fd = host::open_output_in(inside.string(), name);
        EXPECT_GE(fd, 0) << name;
        if (fd >= 0) ::close(fd);
    }
    EXPECT_TRUE(fs::exists(inside / "sub" / "x.png"));
    EXPECT_TRUE(fs::exists(inside / "y.png"));

    // Through the front end: a capture over the link is an error, not a write.
    pc::Machine machine;
    host::HeadlessFrontEnd screen("1 capture link.png\n1 capture sub/ok.png\n2 quit\n", {inside.string(), 0});
    machine.set_front_end(&screen);
    EXPECT_THROW(for (;;) machine.idle(), pc::PowerOff);
    ASSERT_EQ(screen.errors().size(), 1u);
    EXPECT_EQ(screen.errors()[0], "cannot write " + (inside / "link.png").string());
    EXPECT_EQ(dir.read("outside/victim.png"), "keep");
    EXPECT_TRUE(fs::exists(inside / "sub" / "ok.png"));
}

// A PNG whose write fails half way (the disk full) is reported; in the
// sanitizer build a leak on libpng's error path fails the test too.
TEST(OutputFiles, APngWriteThatFailsPartWayIsReported) {
    twl_testing::TempDir dir;
    std::vector<uint32_t> noise(640 * 400);
    uint32_t x = 1;
    for (uint32_t& p : noise) p = (x = x * 1664525 + 1013904223) >> 8;
    const std::string path = (dir.path / "full.png").string();
    {
        FullDisk full(20000);
        EXPECT_FALSE(host::write_png(path, noise.data(), 640, 400));
    }
    EXPECT_TRUE(host::write_png(path, noise.data(), 640, 400));
    EXPECT_GT(fs::file_size(path), 20000u);
}

}  // namespace
