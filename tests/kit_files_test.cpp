// The toolkit's files on the drives: round trips, safe replacement, appends,
// the stream type and confinement to the drive's folder.
#include <gtest/gtest.h>

#include <tarnwell/kit/files.hpp>

#include <filesystem>
#include <memory>
#include <numeric>

#include "fixture.h"
#include "full_disk.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using twl::Status;

namespace {

// C: is base/c, D: the same folder write-protected, E: not ready, F: base/f.
// base/OUTSIDE.TXT lies beside the drive.
struct KitFilesTest : ::testing::Test {
    // The folders must exist before the machine is configured with them, and the program is built
    // on the finished machine.
    KitFilesTest() {
        tmp.write("OUTSIDE.TXT", "secret");
        tmp.write("c/OLD.DAT", "old content");
        fs::create_directories(tmp.path / "c/SUB");
        fs::create_directories(tmp.path / "f");
        const std::string root = (tmp.path / "c").string();
        pc::MachineConfig cfg;
        // After the path come two flags, not ready and then write-protected. D: and E: share C:'s
        // folder, so whatever slipped through them would show up in base/c.
        cfg.disk.drives = {{'C', root}, {'D', root, false, true}, {'E', root, true, false}, {'F', (tmp.path / "f").string()}};
        machine = std::make_unique<pc::Machine>(cfg);
        program = std::make_unique<twl::Program>(*machine);
    }
    // Reads through the host's file system, so a check doesn't depend on the toolkit calls under
    // test.
    std::string host(const std::string& rel) const { return tmp.read("c/" + rel); }
    // The names in the drive's folder, so that a test sees no file was left behind.
    std::vector<std::string> listing() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(tmp.path / "c")) out.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before tests compare
        // them. Subfolders are listed by name but not entered.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Members are destroyed in reverse order: the program first, then its machine, and the folder
    // last, when nothing uses it any more.
    twl_testing::TempDir tmp;
    std::unique_ptr<pc::Machine> machine;
    std::unique_ptr<twl::Program> program;
};

std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    // i * 7 alone repeats every 256 bytes, so blocks of 32 KiB would all look alike. The i / 251
    // term shifts each block by another amount, and a block lost, doubled or swapped shows up.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + i / 251);
    return v;
}

TEST_F(KitFilesTest, WholeFilesRoundTripAtEverySize) {
    // Sizes around the 32 KiB transfer and past 64 KiB, which one DOS call cannot move.
    for (size_t n : {0u, 1u, 32767u, 32768u, 32769u, 65536u, 200001u}) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> data = pattern(n);
        ASSERT_EQ(twl::write_file("SUB\\ROUND.BIN", data), Status::ok);
        EXPECT_EQ(host("SUB/ROUND.BIN").size(), n);
        // Starts with stale bytes, so that the case n = 0 proves that reading an empty file
        // empties the vector.
        std::vector<uint8_t> back{1, 2, 3};
        // Lower case, forward slashes and a drive letter must lead to the same file as the name
        // used for writing.
        ASSERT_EQ(twl::read_file("c:/sub/round.bin", back), Status::ok);
        EXPECT_EQ(back, data);
    }
    EXPECT_EQ(listing(), (std::vector<std::string>{"OLD.DAT", "SUB"}));
}

TEST_F(KitFilesTest, FailuresAreValues) {
    std::vector<uint8_t> out{9};
    EXPECT_EQ(twl::read_file("MISSING.DAT", out), Status::not_found);
    EXPECT_TRUE(out.empty());
    // A missing folder gives no_path, whereas a missing file in a folder that exists gives
    // not_found.
    EXPECT_EQ(twl::read_file("NOPE\\A.DAT", out), Status::no_path);
    EXPECT_EQ(twl::read_file("SUB", out), Status::denied);
    EXPECT_EQ(twl::read_file("", out), Status::bad_name);
    // The length of 9 takes in the zero byte and the X. Treated as a C string the name would end
    // at OLD.DAT, which exists, so the zero byte has to be noticed and refused.
    EXPECT_EQ(twl::read_file(std::string_view("OLD.DAT\0X", 9), out), Status::bad_name);
    // Names that are not 8.3, in any part of the path, as a caller hands them in.
    for (const char* name : {"TOOLONGNAME.DAT", "OLD.DATA", "A B.TXT", "A.B.C", "*.DAT", "LONGFOLDER\\A.DAT", "C:SUB\\TOOLONGNAME"}) {
        SCOPED_TRACE(name);
        // The form of the name is judged before the path is looked up: LONGFOLDER doesn't exist
        // either, yet the answer is bad_name and not no_path.
        EXPECT_EQ(twl::read_file(name, out), Status::bad_name);
        EXPECT_EQ(twl::write_file(name, "x"), Status::bad_name);
        EXPECT_EQ(twl::append_file(name, "x"), Status::bad_name);
    }
    EXPECT_EQ(twl::read_file("Q:\\A.DAT", out), Status::bad_drive);
    EXPECT_EQ(twl::read_file("E:\\OLD.DAT", out), Status::device_error);
    EXPECT_EQ(twl::write_file("D:\\OLD.DAT", "new"), Status::device_error);
    EXPECT_EQ(machine->dos().prompts(), 0u);  // the guard answered, nobody was asked
    // D: is the same folder as C:, so this also shows that the refused write to D: changed
    // nothing.
    EXPECT_EQ(host("OLD.DAT"), "old content");
    EXPECT_STREQ(twl::describe(Status::not_found), "no such file");
}

TEST_F(KitFilesTest, AFailedWriteKeepsTheOldFile) {
    const std::vector<uint8_t> big = pattern(100000);
    {
        // The limit lies past the first 32 KiB, so the write fails partway and not at its first
        // block. The inner scope ends the limit before the same data is written again below.
        FullDisk full(40000);  // no file may grow past 40,000 bytes
        EXPECT_EQ(twl::write_file("OLD.DAT", big), Status::write_failed);
    }
    EXPECT_EQ(host("OLD.DAT"), "old content");
    EXPECT_EQ(listing(), (std::vector<std::string>{"OLD.DAT", "SUB"}));  // no temporary left
    ASSERT_EQ(twl::write_file("OLD.DAT", big), Status::ok);
    std::vector<uint8_t> back;
    ASSERT_EQ(twl::read_file("OLD.DAT", back), Status::ok);
    EXPECT_EQ(back, big);
    EXPECT_EQ(listing(), (std::vector<std::string>{"OLD.DAT", "SUB"}));
}

TEST_F(KitFilesTest, AReadOnlyFileIsNotReplaced) {
    // On a POSIX host, renaming over a file or deleting it needs write permission on the folder
    // only. The denial therefore has to come from looking at the file's own permissions.
    fs::permissions(tmp.path / "c/OLD.DAT", fs::perms::owner_read);
    EXPECT_EQ(twl::write_file("OLD.DAT", "new"), Status::denied);
    EXPECT_EQ(twl::remove_file("OLD.DAT"), Status::denied);
    EXPECT_EQ(host("OLD.DAT"), "old content");
}

TEST_F(KitFilesTest, NamesStayInsideTheDrive) {
    // Three ways out of the folder: a link to an existing file, one to a name that doesn't exist
    // yet, and one to the parent folder.
    fs::create_symlink(tmp.path / "OUTSIDE.TXT", tmp.path / "c/LINK.TXT");
    fs::create_symlink(tmp.path / "NEW.TXT", tmp.path / "c/DANGLING.TXT");
    fs::create_symlink(tmp.path, tmp.path / "c/UP");
    std::vector<uint8_t> out;
    struct Case { const char* name; Status read; };
    for (const Case& c : {Case{"..\\OUTSIDE.TXT", Status::no_path}, Case{"SUB\\..\\..\\OUTSIDE.TXT", Status::no_path},
                          Case{"LINK.TXT", Status::not_found}, Case{"UP\\OUTSIDE.TXT", Status::no_path},
                          Case{"/etc/passwd", Status::no_path}}) {
        SCOPED_TRACE(c.name);
        // A file reached by a link leading out counts as not found, while a folder outside counts
        // as no path. For write and append below, any status but ok will do.
        EXPECT_EQ(twl::read_file(c.name, out), c.read);
        EXPECT_FALSE(twl::file_exists(c.name));
        EXPECT_NE(twl::write_file(c.name, "x"), Status::ok);
        EXPECT_NE(twl::append_file(c.name, "x"), Status::ok);
    }
    // A write to a name held by a link leading out replaces the link inside
    // the drive at most; nothing outside changes or appears.
    twl::write_file("DANGLING.TXT", "in");
    EXPECT_EQ(tmp.read("OUTSIDE.TXT"), "secret");
    // Had the write followed the dangling link, it would have created this file.
    EXPECT_FALSE(fs::exists(tmp.path / "NEW.TXT"));
    EXPECT_EQ(twl::rename_file("OLD.DAT", "..\\OLD.DAT"), Status::no_path);
    // F: is a working drive, so the refusal is about renaming from one drive to another, not about
    // the target.
    EXPECT_EQ(twl::rename_file("OLD.DAT", "F:\\MOVED.DAT"), Status::bad_drive);
    EXPECT_EQ(twl::remove_file("LINK.TXT"), Status::not_found);
    EXPECT_EQ(tmp.read("OUTSIDE.TXT"), "secret");
}

TEST_F(KitFilesTest, AppendRenameAndRemove) {
    EXPECT_EQ(twl::append_file("LOG.TXT", "one "), Status::ok);  // created
    EXPECT_EQ(twl::append_file("LOG.TXT", "two"), Status::ok);
    EXPECT_EQ(host("LOG.TXT"), "one two");
    EXPECT_EQ(twl::rename_file("LOG.TXT", "OLD.DAT"), Status::denied);  // the name is taken
    // Within one drive a rename may also move the file to another folder.
    EXPECT_EQ(twl::rename_file("LOG.TXT", "SUB\\LOG2.TXT"), Status::ok);
    EXPECT_FALSE(twl::file_exists("LOG.TXT"));
    EXPECT_TRUE(twl::file_exists("sub\\log2.txt"));
    EXPECT_EQ(twl::remove_file("SUB\\LOG2.TXT"), Status::ok);
    EXPECT_EQ(twl::remove_file("SUB\\LOG2.TXT"), Status::not_found);
    EXPECT_EQ(twl::remove_file("SUB"), Status::denied);  // a folder
    EXPECT_EQ(host("OLD.DAT"), "old content");
}

TEST_F(KitFilesTest, StreamsReadAndWritePieceByPiece) {
    twl::File f;
    size_t got = 1;
    uint8_t buf[8];
    EXPECT_EQ(f.read(buf, got), Status::not_open);
    EXPECT_EQ(f.open("MISSING.DAT", twl::File::Mode::read), Status::not_found);
    // A failed open leaves the stream closed and usable, and the next open is made on the same
    // object.
    EXPECT_FALSE(f.is_open());

    ASSERT_EQ(f.open("S.BIN", twl::File::Mode::write), Status::ok);
    // One write of more than 65,535 bytes, so the stream has to split it, and the position must
    // add up over the pieces: 70,000 + 4.
    const std::vector<uint8_t> big = pattern(70000);
    EXPECT_EQ(f.write(big), Status::ok);
    EXPECT_EQ(f.write("tail"), Status::ok);
    EXPECT_EQ(f.position(), 70004u);
    uint32_t size = 0;
    EXPECT_EQ(f.size(size), Status::ok);
    EXPECT_EQ(size, 70004u);
    EXPECT_EQ(f.close(), Status::ok);

    ASSERT_EQ(f.open("S.BIN", twl::File::Mode::update), Status::ok);
    // Seeks to the last byte of the pattern. From there only it and the four of "tail" remain, so
    // a read into 8 bytes returns 5 and still counts as ok.
    EXPECT_EQ(f.seek(69999), Status::ok);
    ASSERT_EQ(f.read(buf, got), Status::ok);
    EXPECT_EQ(got, 5u);  // the end of the file
    EXPECT_EQ(buf[0], big[69999]);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 1), 4), "tail");
    // Reading at the end is no error: the status is ok and the count is 0, which is how a caller's
    // loop knows to stop.
    EXPECT_EQ(f.read(buf, got), Status::ok);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(f.seek(0), Status::ok);
    EXPECT_EQ(f.write("AB"), Status::ok);  // overwrites in place
    // The move hands the open file over, so only the new owner closes it. The host's copy is read
    // after that close.
    twl::File moved = std::move(f);
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(moved.close(), Status::ok);
    const std::string s = host("S.BIN");
    // The length is unchanged and the third byte is still the old one, so update mode neither
    // truncates nor inserts.
    ASSERT_EQ(s.size(), 70004u);
    EXPECT_EQ(s.substr(0, 2), "AB");
    EXPECT_EQ(uint8_t(s[2]), big[2]);

    // Streams close themselves; every handle comes back.
    for (int i = 0; i < 40; ++i) {
        // Each stream goes out of scope while still open. A DOS program has 20 handles by default,
        // so 40 opens would run out if the destructor kept them.
        twl::File g;
        ASSERT_EQ(g.open("OLD.DAT", twl::File::Mode::read), Status::ok);
    }
}

TEST_F(KitFilesTest, AFullDiskShowsAsAFailedStreamWrite) {
    twl::File f;
    // Opened before the limit is set, so the failure can come only from the write.
    ASSERT_EQ(f.open("F.BIN", twl::File::Mode::write), Status::ok);
    FullDisk full(1000);
    EXPECT_EQ(f.write(pattern(50000)), Status::write_failed);
    f.close();
}

}  // namespace
