// The DOS file and directory services on host folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "pc/machine.h"
#include "full_disk.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Find records land here, at linear address 20010h. The offset is not zero, so code that used the
// segment alone would miss the record.
constexpr pc::FarAddr kDta{0x2000, 0x0010};
// Where the retry test puts its own critical-error handler; interrupt vector 24h is pointed at it
// there.
constexpr pc::FarAddr kTestCritical{0x3000, 0x0000};

// C: is base/c; base/OUTSIDE.TXT lies next to it. D: is not ready,
// E: write-protected (both on the same folder).
struct DiskTest : ::testing::Test {
    // Fills the host folder and the configuration but builds no machine yet, so a test can still
    // add files or change `cfg`. The flags after a drive's folder are not-ready, then
    // write-protected.
    DiskTest() {
        tmp.write("OUTSIDE.TXT", "secret");
        tmp.write("c/TOP.TXT", "top");
        tmp.write("c/SUB/INNER.TXT", "inner");
        root = (tmp.path / "c").string();
        cfg.disk.drives = {{'C', root}, {'D', root, true, false}, {'E', root, false, true}};
    }
    // Builds the machine on the first call and hands back the same one afterwards. A test that
    // changes `cfg` must do it before its first m() or disk(), or the change has no effect.
    pc::Machine& m() {
        if (!machine) machine = std::make_unique<pc::Machine>(cfg);
        return *machine;
    }
    pc::Disk& disk() { return m().disk(); }

    // Gives the file's text, or "error N" with the DOS code when the open fails, so one string
    // comparison covers both outcomes. It does a single read, so at most 64 bytes come back; keep
    // test files shorter than that.
    std::string read_all(const char* path) {
        pc::DosResult h = disk().open_file(path, 0);
        if (h.carry) return "error " + std::to_string(h.value);
        char buf[64];
        pc::DosResult r = disk().read_file(h.value, buf, sizeof buf);
        disk().close_file(h.value);
        return std::string(buf, r.value);
    }

    // Names found by a search, each with its attribute byte.
    std::vector<std::string> find_all(const char* mask, uint16_t attributes, bool with_attr = false) {
        // The transfer area has to be set before the search starts, because every hit is written
        // there and find_next carries on from the record it finds there.
        disk().set_transfer_area(kDta);
        std::vector<std::string> out;
        const uint8_t* rec = m().memory().at(kDta);
        // Each hit overwrites the same record, so the name is copied out before the next
        // find_next. Any error ends the loop: a bad path gives an empty list just as a mask
        // without matches does, and tests that care about the code call find_first themselves.
        for (pc::DosResult r = disk().find_first(mask, attributes); !r.carry; r = disk().find_next()) {
            std::string name(reinterpret_cast<const char*>(rec + pc::FindRecord::kName));
            if (with_attr) name += "/" + std::to_string(rec[pc::FindRecord::kAttribute]);
            out.push_back(name);
        }
        return out;
    }

    // Declared before `machine`, so it is destroyed after it: the machine and its open files are
    // gone before the folder object is.
    twl_testing::TempDir tmp;
    std::string root;
    pc::MachineConfig cfg;
    std::unique_ptr<pc::Machine> machine;
};

using Names = std::vector<std::string>;

// ---- paths ----

TEST_F(DiskTest, PathsStayInsideTheDrive) {
    // LINK leads to the folder above the drive's root, so following it would reach OUTSIDE.TXT
    // without a single "..".
    fs::create_directory_symlink(tmp.path, tmp.path / "c" / "LINK");
    fs::create_symlink(tmp.path / "OUTSIDE.TXT", tmp.path / "c" / "SUB" / "ESCAPE");
    fs::create_symlink(tmp.path / "c" / "TOP.TXT", tmp.path / "c" / "GOOD");
    // A host path starts with a slash, which DOS reads as the root of the current drive. Its first
    // folder does not exist on C:, hence path not found.
    std::string host_abs = (tmp.path / "OUTSIDE.TXT").string();
    // The code tells which part failed: 3 when a folder on the way is missing or leaves the drive,
    // 2 when the last name is not there. So LINK\OUTSIDE.TXT gives 3, with the link as a folder,
    // and SUB\ESCAPE gives 2, with the link as the file.
    struct Case {
        std::string path;
        std::string result;
    } cases[] = {
        {"TOP.TXT", "top"},
        {"top.txt", "top"},
        {"C:\\TOP.TXT", "top"},
        {"c:/sub/../top.txt", "top"},
        {"\\SUB\\INNER.TXT", "inner"},
        {"SUB/./INNER.TXT", "inner"},
        {"GOOD", "top"},                          // a link that stays inside
        {"..\\OUTSIDE.TXT", "error 3"},            // nothing above the root
        {"SUB\\..\\..\\OUTSIDE.TXT", "error 3"},
        {"/../outside.txt", "error 3"},
        {host_abs, "error 3"},                      // a host path is a DOS path of the drive
        {"LINK\\OUTSIDE.TXT", "error 3"},           // links out of the folder do not exist
        {"SUB\\ESCAPE", "error 2"},
        {"SUB\\\\INNER.TXT", "error 3"},
        {"Q:\\TOP.TXT", "error 15"},
        {"TOOLONGNAME.TXT", "error 2"},
        {"*.TXT", "error 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_all(c.path.c_str()), c.result) << c.path;

    // Both names would land in the same host file, EVIL.TXT beside the drive's folder, so the one
    // existence check below covers the two.
    EXPECT_TRUE(disk().create_file("..\\EVIL.TXT").carry);
    EXPECT_TRUE(disk().create_file("LINK\\EVIL.TXT").carry);
    EXPECT_FALSE(fs::exists(tmp.path / "EVIL.TXT"));
    EXPECT_EQ(tmp.read("OUTSIDE.TXT"), "secret");
}

// What the folder holds under a name, whether the listing shows it or not,
// never lets a create or an open reach outside the drive or a non-file.
TEST_F(DiskTest, CreatesAndOpensTakeOnlyFilesInsideTheDrive) {
    const fs::path c = tmp.path / "c";
    fs::create_symlink("../OUTSIDE.TXT", c / "EVIL.TXT");
    // The link's target does not exist. A host create that followed the link would make it,
    // outside the drive, which is why the test looks for DANGLING.TXT and GONE.TXT afterwards.
    fs::create_symlink("../DANGLING.TXT", c / "NEW.TXT");
    fs::create_symlink(tmp.path / "GONE.TXT", c / "ABS.TXT");
    fs::create_directory_symlink("..", c / "UP");
    // Opening a pipe for reading on the host normally blocks until someone writes to it, so the
    // disk has to look at the file's type before opening, or this test would hang.
    ASSERT_EQ(mkfifo((c / "PIPE.DAT").c_str(), 0600), 0);
    const bool device = mknod((c / "NODE.DEV").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;  // needs root
    for (const char* name : {"EVIL.TXT", "NEW.TXT", "ABS.TXT", "UP\\OUTSIDE.TXT", "PIPE.DAT", "NODE.DEV"}) {
        if (std::string(name) == "NODE.DEV" && !device) continue;
        pc::DosResult h = disk().create_file(name);
        EXPECT_TRUE(h.carry) << name;
        // Should a create get through after all, the write makes the harm visible in the contents
        // check on OUTSIDE.TXT.
        if (!h.carry) disk().write_file(h.value, "pwned", 5);
        for (uint8_t mode : {0, 1, 2}) EXPECT_TRUE(disk().open_file(name, mode).carry) << name << " " << int(mode);
    }
    EXPECT_EQ(tmp.read("OUTSIDE.TXT"), "secret");
    EXPECT_FALSE(fs::exists(tmp.path / "DANGLING.TXT"));
    EXPECT_FALSE(fs::exists(tmp.path / "GONE.TXT"));
    // Attributes 16h ask for hidden (02h), system (04h) and directory (10h) entries too, so the
    // links, the pipe and the node are missing because they are not listed at all, not because of
    // a filter.
    EXPECT_EQ(find_all("*.*", 0x16), (Names{"SUB", "TOP.TXT"}));

    // A file reached through a link that stays inside is the file itself.
    fs::create_symlink("SUB/INNER.TXT", c / "ALIAS.TXT");
    // Creating through the link must empty the real file. Without that, "new" written over "inner"
    // would leave "newer".
    pc::DosResult h = disk().create_file("ALIAS.TXT");
    ASSERT_FALSE(h.carry);
    disk().write_file(h.value, "new", 3);
    disk().close_file(h.value);
    EXPECT_EQ(tmp.read("c/SUB/INNER.TXT"), "new");
}

// CON, NUL, PRN, AUX, CLOCK$, COM1-4 and LPT1-3 are devices in every folder and with
// every extension: nothing to read, every byte taken, no host file made.
TEST_F(DiskTest, DeviceNamesNeverBecomeHostFiles) {
    tmp.write("c/nul.txt", "host file");  // a host name like a device gets a short one
    tmp.write("c/clock$", "host file");
    // Mixes case, extensions and a folder, since a device is recognised by its base name alone.
    // Each name is tried with create and with open for reading and writing.
    for (const char* name : {"NUL", "nul.txt", "CON", "PRN", "AUX.DAT", "CLOCK$", "clock$.x", "COM1", "com4", "LPT1",
                             "LPT3.X", "SUB\\NUL"}) {
        for (bool create : {true, false}) {
            pc::DosResult h = create ? disk().create_file(name) : disk().open_file(name, 2);
            ASSERT_FALSE(h.carry) << name;
            // The full count of 9 is reported although nothing is stored; a program would take a
            // smaller count for a full disk.
            EXPECT_EQ(disk().write_file(h.value, "discarded", 9).value, 9) << name;
            char buf[4];
            pc::DosResult r = disk().read_file(h.value, buf, sizeof buf);
            EXPECT_FALSE(r.carry) << name;
            // Zero bytes without carry is how DOS reports end of file, so reading a device ends
            // cleanly instead of failing.
            EXPECT_EQ(r.value, 0) << name;
            EXPECT_FALSE(disk().close_file(h.value).carry) << name;
        }
    }
    // Only the two files written at the start appear beside SUB and TOP.TXT, so none of the
    // creates left a host file. SUB is listed separately below, for the SUB\NUL case.
    EXPECT_EQ(find_all("*.*", 0x16), (Names{"CLOCK$~1", "NUL~1.TXT", "SUB", "TOP.TXT"}));
    EXPECT_EQ(read_all("NUL~1.TXT"), "host file");
    EXPECT_EQ(read_all("CLOCK$~1"), "host file");
    EXPECT_EQ(find_all("SUB\\*.*", 0), (Names{"INNER.TXT"}));
    EXPECT_TRUE(disk().open_file("COM5", 0).carry);  // not a device: a missing file
}

TEST_F(DiskTest, RelativePathsFollowTheDrivesCurrentDirectory) {
    ASSERT_FALSE(disk().change_directory("sub").carry);
    EXPECT_EQ(read_all("INNER.TXT"), "inner");
    EXPECT_EQ(read_all("..\\TOP.TXT"), "top");
    EXPECT_EQ(read_all("..\\..\\TOP.TXT"), "error 3");
    EXPECT_EQ(read_all("\\TOP.TXT"), "top");
    // From SUB the first ".." reaches the root and the second would go above it. A refused change
    // leaves the current directory alone: it is still SUB when asked for below.
    EXPECT_EQ(disk().change_directory("..\\..").value, pc::kDosPathNotFound);
    EXPECT_EQ(disk().change_directory("TOP.TXT").value, pc::kDosPathNotFound);

    char dir[64];
    // Here drives count from 1, with 0 for the current one: 5 is E: and 7 is G:, which this
    // configuration lacks. The text comes without drive letter or leading backslash, so a root is
    // an empty string.
    disk().current_directory(0, dir);
    EXPECT_STREQ(dir, "SUB");
    disk().current_directory(5, dir);  // E: keeps its own, the root
    EXPECT_STREQ(dir, "");
    EXPECT_EQ(disk().current_directory(7, dir).value, pc::kDosBadDrive);
}

TEST_F(DiskTest, NamesMatchCaseInsensitivelyAndNewFilesAreUpperCase) {
    tmp.write("c/MiXed.Txt", "old contents");
    EXPECT_EQ(read_all("mixed.TXT"), "old contents");

    pc::DosResult h = disk().create_file("mixed.txt");  // the same file, emptied
    ASSERT_FALSE(h.carry);
    disk().close_file(h.value);
    // The existing file keeps its host spelling and is emptied. A second file in upper case beside
    // it would leave two host files for one DOS name.
    EXPECT_EQ(fs::file_size(tmp.path / "c" / "MiXed.Txt"), 0u);
    EXPECT_FALSE(fs::exists(tmp.path / "c" / "MIXED.TXT"));

    h = disk().create_file("sub\\new.dat");
    ASSERT_FALSE(h.carry);
    EXPECT_FALSE(disk().write_file(h.value, "abc", 3).carry);
    disk().close_file(h.value);
    EXPECT_EQ(tmp.read("c/SUB/NEW.DAT"), "abc");
}

TEST_F(DiskTest, HostNamesThatDoNotFitGetShortNames) {
    tmp.write("c/SUB/longfilename.jpeg", "long");
    tmp.write("c/SUB/.profile", "dot");
    tmp.write("c/SUB/a.txt", "lower");
    tmp.write("c/SUB/A.TXT", "upper");  // fits too, and comes first
    // Asking for hidden entries (02h) brings in .profile, whose leading dot makes it hidden: 32 +
    // 2 = 34. Short names keep up to six characters of the name, add ~1 and cut the extension to
    // three, so longfilename.jpeg becomes LONGFI~1.JPE. a.txt fits but its name is taken by A.TXT,
    // so it gets A~1.TXT.
    EXPECT_EQ(find_all("SUB\\*.*", 0x02, true),
              (Names{"A.TXT/32", "A~1.TXT/32", "INNER.TXT/32", "LONGFI~1.JPE/32", "PROFIL~1/34"}));
    EXPECT_EQ(read_all("SUB\\LONGFI~1.JPE"), "long");
    EXPECT_EQ(read_all("SUB\\A~1.TXT"), "lower");
    EXPECT_EQ(read_all("sub\\a.txt"), "upper");  // the name belongs to the upper-case spelling
}

// ---- files ----

TEST_F(DiskTest, ReadsEndShortAndThePointerMoves) {
    tmp.write("c/TEN.BIN", "0123456789");
    pc::DosResult h = disk().open_file("TEN.BIN", 2);
    ASSERT_FALSE(h.carry);
    char buf[16] = {};
    // Asking for 16 of 10 bytes is no error: the count is short and carry stays clear. The next
    // read, at the end, gives 0.
    pc::DosResult r = disk().read_file(h.value, buf, 16);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.value, 10);
    r = disk().read_file(h.value, buf, 16);
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(r.value, 0);

    // Origin 2 counts from the end: 10 - 4 = 6. Reading two bytes moves the pointer to 8, and -5
    // from there (origin 1) gives 3. "xy" then replaces bytes 3 and 4, and the next read starts at
    // 5.
    pc::DosResult p = disk().move_file_pointer(h.value, 2, -4);
    EXPECT_EQ(p.value, 6);
    r = disk().read_file(h.value, buf, 2);
    EXPECT_EQ(std::string(buf, r.value), "67");
    p = disk().move_file_pointer(h.value, 1, -5);
    EXPECT_EQ(p.value, 3);
    EXPECT_FALSE(disk().write_file(h.value, "xy", 2).carry);
    r = disk().read_file(h.value, buf, 2);  // reading after writing goes on from the pointer
    EXPECT_EQ(std::string(buf, r.value), "56");

    // A position before the start and an unknown origin are both refused, with the code for a bad
    // function.
    EXPECT_EQ(disk().move_file_pointer(h.value, 0, -1).value, pc::kDosBadFunction);
    EXPECT_EQ(disk().move_file_pointer(h.value, 3, 0).value, pc::kDosBadFunction);
    // Moving past the end is allowed. The 32-bit position comes back in two words, the low one in
    // `value` and the high one in `extra`.
    p = disk().move_file_pointer(h.value, 0, 0x12345);
    EXPECT_EQ(p.value, 0x2345);
    EXPECT_EQ(p.extra, 0x1);

    // The file is now "012xy56789". The empty write at 4 sets its length to 4, so "y" and what
    // follows go.
    disk().move_file_pointer(h.value, 0, 4);
    EXPECT_FALSE(disk().write_file(h.value, "", 0).carry);  // writing nothing cuts the file here
    disk().close_file(h.value);
    EXPECT_EQ(tmp.read("c/TEN.BIN"), "012x");
}

// Writes report what reached the host; bytes still buffered that the host
// refuses make the close fail, and the handle is free all the same.
TEST_F(DiskTest, AFullDiskShowsInWritesAndClose) {
    std::string block(10000, 'x');
    pc::DosResult h = disk().create_file("FULL.BIN");
    ASSERT_FALSE(h.carry);
    {
        FullDisk full(6000);
        // A write that fits in part succeeds with a short count, as in DOS; the program has to
        // compare the count with what it asked for.
        pc::DosResult r = disk().write_file(h.value, block.data(), 10000);
        EXPECT_FALSE(r.carry);
        EXPECT_LT(r.value, 10000);
        EXPECT_GT(r.value, 0);
        r = disk().write_file(h.value, block.data(), 10000);
        // With no room left the write fails outright. The code is looked at only when carry is
        // set, so that a byte count cannot pass for it.
        EXPECT_EQ(r.carry ? r.value : 0, pc::kDosWriteFault);
    }
    disk().close_file(h.value);

    h = disk().create_file("TAIL.BIN");
    ASSERT_FALSE(h.carry);
    FullDisk full(50);
    // 100 bytes are more than the host will take, but they are still in the buffer, so the write
    // reports them all. The refusal comes when the close flushes them.
    EXPECT_EQ(disk().write_file(h.value, block.data(), 100).value, 100);  // still buffered
    EXPECT_EQ(disk().close_file(h.value).value, pc::kDosWriteFault);
    // A bad handle the second time shows that the failed close released the handle; otherwise each
    // full disk would use up a slot.
    EXPECT_EQ(disk().close_file(h.value).value, pc::kDosBadHandle);
}

TEST_F(DiskTest, AccessModesAndHandles) {
    pc::DosResult rd = disk().open_file("TOP.TXT", 0);
    pc::DosResult wr = disk().open_file("TOP.TXT", 1);
    ASSERT_FALSE(rd.carry);
    ASSERT_FALSE(wr.carry);
    EXPECT_EQ(rd.value, pc::Disk::kFirstFileHandle);  // 0..4 are the standard devices
    char buf[4];
    EXPECT_EQ(disk().write_file(rd.value, "x", 1).value, pc::kDosAccessDenied);
    EXPECT_EQ(disk().read_file(wr.value, buf, 1).value, pc::kDosAccessDenied);
    EXPECT_EQ(disk().open_file("TOP.TXT", 3).value, pc::kDosInvalidAccess);
    EXPECT_EQ(disk().open_file("MISSING.TXT", 0).value, pc::kDosFileNotFound);
    EXPECT_EQ(disk().open_file("SUB", 0).value, pc::kDosAccessDenied);

    EXPECT_FALSE(disk().close_file(rd.value).carry);
    // The handle just closed, and three numbers that were never opened. Each call has to check the
    // number before using it as an index.
    for (uint16_t bad : {rd.value, uint16_t(19), uint16_t(20), uint16_t(0xFFFF)}) {
        EXPECT_EQ(disk().close_file(bad).value, pc::kDosBadHandle) << bad;
        EXPECT_EQ(disk().read_file(bad, buf, 1).value, pc::kDosBadHandle) << bad;
        EXPECT_EQ(disk().write_file(bad, "x", 1).value, pc::kDosBadHandle) << bad;
        EXPECT_EQ(disk().move_file_pointer(bad, 0, 0).value, pc::kDosBadHandle) << bad;
    }
}

TEST_F(DiskTest, TheHandleTableIsLimited) {
    tmp.write("c/KEEP.TXT", "kept");
    std::vector<uint16_t> open;
    // Takes every file handle, so the next open or create finds no slot.
    for (int i = pc::Disk::kFirstFileHandle; i < pc::Disk::kHandles; ++i) {
        pc::DosResult h = disk().open_file("TOP.TXT", 0);
        ASSERT_FALSE(h.carry) << i;
        open.push_back(h.value);
    }
    EXPECT_EQ(disk().open_file("TOP.TXT", 0).value, pc::kDosTooManyFiles);
    // KEEP.TXT exists, so a create would empty it. The free handle must be found before the host
    // file is touched, or a failed call would lose the contents.
    EXPECT_EQ(disk().create_file("KEEP.TXT").value, pc::kDosTooManyFiles);
    EXPECT_EQ(tmp.read("c/KEEP.TXT"), "kept");  // a create that fails empties nothing
    disk().close_file(open[3]);
    // The handle closed just before is the only free one, so the open has to return that number.
    EXPECT_EQ(disk().open_file("TOP.TXT", 0).value, open[3]);
}

// ---- device errors ----

TEST_F(DiskTest, DeviceErrorsTakeTheCriticalErrorPath) {
    tmp.write("c/RO.TXT", "ro");
    struct Case {
        const char* what;
        std::function<pc::DosResult(pc::Disk&)> call;
        uint16_t error;  // 0: the call works
    } cases[] = {
        {"open on not ready", [](pc::Disk& d) { return d.open_file("D:TOP.TXT", 0); }, pc::kDosFailOnCritical},
        {"search on not ready", [](pc::Disk& d) { return d.find_first("D:*.*", 0); }, pc::kDosFailOnCritical},
        {"floppy without disk", [](pc::Disk& d) { return d.open_file("A:\\X.TXT", 0); }, pc::kDosFailOnCritical},
        {"create on write-protected", [](pc::Disk& d) { return d.create_file("E:NEW.TXT"); }, pc::kDosFailOnCritical},
        {"open to write on write-protected", [](pc::Disk& d) { return d.open_file("E:RO.TXT", 2); }, pc::kDosFailOnCritical},
        {"read on write-protected", [](pc::Disk& d) { return d.open_file("E:RO.TXT", 0); }, 0},
    };
    // Counts the prompts expected so far. Each failing case must raise exactly one more, and the
    // last case, reading from a write-protected drive, none.
    unsigned prompts = 0;
    for (const Case& c : cases) {
        pc::DosResult r = c.call(disk());
        EXPECT_EQ(r.carry, c.error != 0) << c.what;
        if (c.error) {
            EXPECT_EQ(r.value, c.error) << c.what;
            ++prompts;
        }
        EXPECT_EQ(m().dos().prompts(), prompts) << c.what;
    }
    // E: shares its folder with C:, so a file made in spite of the protection would show up here.
    EXPECT_FALSE(fs::exists(tmp.path / "c" / "NEW.TXT"));
    EXPECT_EQ(tmp.read("c/RO.TXT"), "ro");
}

TEST_F(DiskTest, TheHandlerSeesDriveAndErrorAndRetriesAreBounded) {
    // Installs a handler of the test's own. It reads `answer` through a reference, so the test can
    // change the reply later without registering it again.
    std::vector<pc::Regs> seen;
    uint8_t answer = pc::kRetry;
    m().register_code(kTestCritical, [&](pc::Regs& r) {
        // The registers are copied before AL is set, because AL brings in the drive number and
        // takes back the answer.
        seen.push_back(r);
        r.set_al(answer);
    });
    m().memory().set_vector(0x24, kTestCritical);

    EXPECT_EQ(disk().create_file("E:NEW.TXT").value, pc::kDosFailOnCritical);
    // A handler that answers Retry for ever would hang the program, so the disk stops asking after
    // kCriticalRetries calls and fails the operation.
    ASSERT_EQ(seen.size(), size_t(pc::Disk::kCriticalRetries));
    // What the handler gets: AL is the drive counted from A: = 0, bit 0 of AH is set for a write,
    // and the low byte of DI is the error.
    EXPECT_EQ(seen[0].al(), 4);            // drive E
    EXPECT_EQ(seen[0].ah() & 1, 1);        // while writing
    EXPECT_EQ(seen[0].di & 0xFF, 0);       // write-protected

    seen.clear();
    answer = pc::kIgnore;  // taken as Fail
    EXPECT_EQ(disk().open_file("D:TOP.TXT", 0).value, pc::kDosFailOnCritical);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].al(), 3);
    EXPECT_EQ(seen[0].ah() & 1, 0);
    EXPECT_EQ(seen[0].di & 0xFF, 2);       // not ready

    // Putting the disk in while the handler asks: the retry works.
    m().register_code(kTestCritical, [&](pc::Regs& r) {
        disk().drive('D')->not_ready = false;
        r.set_al(pc::kRetry);
    });
    EXPECT_EQ(read_all("D:TOP.TXT"), "top");
    // The test's handler answered every time, so the system's own prompt never appeared.
    EXPECT_EQ(m().dos().prompts(), 0u);
}

// ---- directory search ----

TEST_F(DiskTest, WildcardsMatchLikeDos) {
    for (const char* f : {"A.TXT", "AB.TXT", "ABC", "README", "DATA.BIN", "X.TX"}) tmp.write(std::string("c/SUB/") + f, "");
    // Name and extension are matched separately. A*B.* behaves as A*.*, so it finds A.TXT although
    // there is no B in it, and a mask without a dot asks for an empty extension.
    struct Case {
        const char* mask;
        Names names;
    } cases[] = {
        {"SUB\\*.*", {"A.TXT", "AB.TXT", "ABC", "DATA.BIN", "INNER.TXT", "README", "X.TX"}},
        {"SUB\\*", {"ABC", "README"}},            // no extension
        {"SUB\\A?.TXT", {"A.TXT", "AB.TXT"}},     // ? also matches nothing at the end
        {"SUB\\?.*", {"A.TXT", "X.TX"}},
        {"SUB\\*.TX?", {"A.TXT", "AB.TXT", "INNER.TXT", "X.TX"}},
        {"SUB\\A*B.*", {"A.TXT", "AB.TXT", "ABC"}},  // what follows * is ignored
        {"sub\\data.bin", {"DATA.BIN"}},
        {"SUB\\*.Q", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(find_all(c.mask, 0), c.names) << c.mask;
    // No match in an existing folder means no more files, while a missing folder or a character
    // not allowed in a mask counts as a bad path.
    EXPECT_EQ(disk().find_first("SUB\\*.Q", 0).value, pc::kDosNoMoreFiles);
    EXPECT_EQ(disk().find_first("NOWHERE\\*.*", 0).value, pc::kDosPathNotFound);
    EXPECT_EQ(disk().find_first("SUB\\A[.*", 0).value, pc::kDosPathNotFound);
}

TEST_F(DiskTest, SearchAttributesAndDotEntries) {
    fs::create_directory(tmp.path / "c" / "SUB" / "DEEP");
    tmp.write("c/SUB/.hidden", "");
    tmp.write("c/SUB/RO.TXT", "12345");
    // Taking away the owner's write permission is what makes the file read-only for DOS: 32 + 1 =
    // 33.
    fs::permissions(tmp.path / "c" / "SUB" / "RO.TXT", fs::perms::owner_write, fs::perm_options::remove);

    // The search attributes only add kinds of entries. Read-only files appear even with 0, but
    // hidden files and directories must be asked for.
    EXPECT_EQ(find_all("SUB\\*.*", 0, true), (Names{"INNER.TXT/32", "RO.TXT/33"}));
    EXPECT_EQ(find_all("SUB\\*.*", 0x10, true), (Names{"./16", "../16", "DEEP/16", "INNER.TXT/32", "RO.TXT/33"}));
    EXPECT_EQ(find_all("SUB\\*.*", 0x02, true), (Names{"HIDDEN~1/34", "INNER.TXT/32", "RO.TXT/33"}));
    EXPECT_EQ(find_all("*.*", 0x10), (Names{"SUB", "TOP.TXT"}));  // no dot entries in a root
    EXPECT_EQ(find_all("SUB\\DEEP\\*.*", 0x10), (Names{".", ".."}));
    // 08h alone asks for the volume label and nothing else, so ordinary files stay out too.
    EXPECT_EQ(find_all("*.*", 0x08), Names{});  // no volume label

    // The record: size and date of the last entry found.
    fs::permissions(tmp.path / "c" / "SUB" / "RO.TXT", fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(find_all("SUB\\RO.TXT", 0), Names{"RO.TXT"});
    // The search that ended has left the last entry found in the record. Size is four bytes from
    // 26 and the date two from 24, low byte first, with years since 1980 in the date's top seven
    // bits.
    const uint8_t* rec = m().memory().at(kDta);
    EXPECT_EQ(rec[26] | rec[27] << 8 | rec[28] << 16 | rec[29] << 24, 5);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    EXPECT_EQ(((rec[24] | rec[25] << 8) >> 9) + 1980, tm.tm_year + 1900);
    EXPECT_EQ(rec[30 + 6], 0);  // "RO.TXT" and its zero
}

TEST_F(DiskTest, FindNextNeedsASearch) {
    disk().set_transfer_area(kDta);
    // A zeroed record holds no search, and find_next has to notice that instead of going on from
    // some earlier one.
    std::memset(m().memory().at(kDta), 0, pc::FindRecord::kSize);
    EXPECT_EQ(disk().find_next().value, pc::kDosNoMoreFiles);

    // The search lives in the record: a copy of it goes on from the same place.
    ASSERT_FALSE(disk().find_first("SUB\\*.*", 0x10).carry);  // "."
    constexpr pc::FarAddr kOther{0x2100, 0};
    std::memcpy(m().memory().at(kOther), m().memory().at(kDta), pc::FindRecord::kSize);
    // The first record moves on to ".." while its copy still stands at ".". Continuing from the
    // copy must give ".." as well; a position kept in the disk object would give INNER.TXT.
    disk().find_next();  // ".." in the first record
    disk().set_transfer_area(kOther);
    ASSERT_FALSE(disk().find_next().carry);
    EXPECT_STREQ(reinterpret_cast<const char*>(m().memory().at(kOther.seg, kOther.off + 30)), "..");
}

// A record in the last bytes of the 1 MiB wraps as the processor addresses
// it: its offset goes on at 0 of the same segment.
TEST_F(DiskTest, AFindRecordAtTheTopOfMemoryWrapsItsOffset) {
    constexpr pc::FarAddr kTop{0xF000, 0xFFE0};  // bytes 0..31 at FFFE0h..FFFFFh, 32..42 at F0000h
    disk().set_transfer_area(kTop);
    uint8_t rec[pc::FindRecord::kSize];
    std::vector<std::string> names;
    for (pc::DosResult r = disk().find_first("*.*", 0x10); !r.carry; r = disk().find_next()) {
        // The record is not contiguous in memory here, so it is fetched with read_bytes, which
        // wraps the offset, and not through a plain pointer as in the other tests.
        m().memory().read_bytes(kTop, rec, sizeof rec);
        names.push_back(reinterpret_cast<const char*>(rec + pc::FindRecord::kName));
    }
    EXPECT_EQ(names, (Names{"SUB", "TOP.TXT"}));
    EXPECT_EQ(*m().memory().at(0xF000, 0), 'P');  // "TOP.TXT" from byte 30: its "P" is byte 32
}

// File times from the host in local time, kept to what the two words hold.
TEST_F(DiskTest, FileDatesAreKeptTo1980Through2107) {
    // Host time for a local date. With tm_isdst at -1, mktime works out itself whether summer time
    // applies.
    auto local = [](int year, int month, int day, int hour, int minute, int second) {
        std::tm tm{};
        tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day;
        tm.tm_hour = hour, tm.tm_min = minute, tm.tm_sec = second, tm.tm_isdst = -1;
        return std::mktime(&tm);
    };
    // The expected time and date words as text. 13:45:30 on 15 June 1995 gives 13 * 2048 + 45 * 32
    // + 15 = 28079 and 15 * 512 + 6 * 32 + 15 = 7887. Seconds are stored in twos, so 31 reads back
    // as 30.
    auto words = [](int year, int month, int day, int hour, int minute, int second) {
        return std::to_string((hour << 11 | minute << 5 | second / 2)) + " " +
               std::to_string(((year - 1980) << 9 | month << 5 | day));
    };
    // Seven bits of year reach from 1980 to 1980 + 127 = 2107. Times outside are moved to the
    // nearest end, date and time together, and do not wrap round to a wrong year.
    struct Case {
        std::time_t when;
        std::string words;
    } cases[] = {
        {local(1995, 6, 15, 13, 45, 31), words(1995, 6, 15, 13, 45, 30)},
        {local(1975, 1, 1, 0, 0, 0), words(1980, 1, 1, 0, 0, 0)},
        {local(2107, 12, 31, 23, 59, 59), words(2107, 12, 31, 23, 59, 58)},
        {local(2200, 3, 1, 12, 0, 0), words(2107, 12, 31, 23, 59, 58)},
        {local(2300, 3, 1, 12, 0, 0), words(2107, 12, 31, 23, 59, 58)},  // past what nanoseconds hold
    };
    disk().set_transfer_area(kDta);
    const uint8_t* rec = m().memory().at(kDta);
    for (const Case& c : cases) {
        timespec times[2] = {{c.when, 0}, {c.when, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (tmp.path / "c" / "TOP.TXT").c_str(), times, 0), 0);
        ASSERT_FALSE(disk().find_first("TOP.TXT", 0).carry);
        uint16_t time = uint16_t(rec[pc::FindRecord::kTime] | rec[pc::FindRecord::kTime + 1] << 8);
        uint16_t date = uint16_t(rec[pc::FindRecord::kDate] | rec[pc::FindRecord::kDate + 1] << 8);
        EXPECT_EQ(std::to_string(time) + " " + std::to_string(date), c.words) << c.when;
    }
}

// ---- drives ----

TEST_F(DiskTest, DrivesFromTheConfiguration) {
    // Added before the first disk() call builds the machine. F: is left out, so there is a gap
    // between E: and G:.
    cfg.disk.drives.push_back({'G', root});
    EXPECT_EQ(disk().current_drive(), 2);
    EXPECT_EQ(disk().select_drive(2).value, 7);  // letters up to G
    struct Case {
        uint8_t drive;  // 0 = A
        bool exists;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}, {6, true}, {7, false}, {25, false}};
    for (const Case& c : cases) {
        // logical_drive_map counts drives from 1, with 0 for the current one, while select_drive
        // counts from 0; hence the + 1.
        EXPECT_EQ(!disk().logical_drive_map(uint8_t(c.drive + 1)).carry, c.exists) << int(c.drive);
        disk().select_drive(c.drive);
        // Selecting a missing drive raises no error but leaves the current one, G: (6), which the
        // end of each round selects again.
        EXPECT_EQ(disk().current_drive(), c.exists ? c.drive : 6) << int(c.drive);
        disk().select_drive(6);
    }
    EXPECT_EQ(read_all("INNER.TXT"), "error 2");
    disk().select_drive(2);
    disk().change_directory("SUB");
    disk().select_drive(6);
    // C: and G: share a folder but not a current directory: C: is in SUB while G: is still at its
    // root, where TOP.TXT is found.
    EXPECT_EQ(read_all("C:INNER.TXT"), "inner");  // C: keeps its current directory
    EXPECT_EQ(read_all("TOP.TXT"), "top");
}

TEST_F(DiskTest, DriveLettersReportedAreAtLeastLastDrive) {
    cfg.disk.floppy_drives = 0;
    // The count of letters is returned even though selecting A: does nothing here, so it cannot be
    // taken as proof that the drive exists.
    EXPECT_EQ(disk().select_drive(0).value, 5);  // A..E
    EXPECT_EQ(disk().current_drive(), 2);        // there is no A:
    EXPECT_TRUE(disk().logical_drive_map(1).carry);
    EXPECT_FALSE(disk().logical_drive_map(0).carry);  // 0: the current drive
}

}  // namespace
