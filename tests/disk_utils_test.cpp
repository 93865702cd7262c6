// Directory listing, current directory and drive queries of the library.
#include <tarnwell/files.h>
#include <cstddef>
#include <cstring>

#include "fixture.h"
#include "temp_dir.h"

namespace {

// The guard test puts this address in vector 0x24 and registers its callback under it. Both uses
// must agree, or the callback would not be what the vector leads to.
constexpr pc::FarAddr kOwnCritical{0x3000, 0x0010};

// C: on a temporary folder with SUB\F.TXT and SUB\ZZ; D: not ready.
struct DiskUtilsTest : MachineTest {
    void SetUp() override {
        tmp.write("TOP.TXT", "t");
        tmp.write("SUB/F.TXT", "f");
        // create_directory makes one level only, so SUB has to exist by now; the write of
        // SUB/F.TXT comes first for that reason.
        std::filesystem::create_directory(tmp.path / "SUB" / "ZZ");
        rebuild(config());
    }
    pc::MachineConfig config() {
        pc::MachineConfig cfg;
        // D: maps to the same folder as C:, so an empty result from D: comes from the drive's
        // state and not from a lack of files.
        cfg.disk.drives = {{'C', tmp.path.string()}, {'D', tmp.path.string(), true, false}};
        return cfg;
    }
    pc::Disk& disk() { return machine->disk(); }
    twl_testing::TempDir tmp;
};

// An empty mask continues the last search. With attribute 16 an empty result is therefore not
// proof of the end: a caller stopping at the first one here would miss ZZ.
TEST_F(DiskUtilsTest, AFileAmongDirectoriesEndsTheListing) {
    ASSERT_FALSE(disk().change_directory("SUB").carry);
    EXPECT_EQ(TWLdir("*.*", 16), ".");
    EXPECT_EQ(TWLdir("", 16), "..");
    EXPECT_EQ(TWLdir("", 16), "");    // F.TXT: found, but not a directory
    EXPECT_EQ(TWLdir("", 16), "ZZ");  // the search went past it
    EXPECT_EQ(TWLdir("", 16), "");    // the end
    EXPECT_EQ(TWLdir("", 16), "");
    EXPECT_EQ(TWLdir("*.*", 32), "F.TXT");  // a new search
}

TEST_F(DiskUtilsTest, EmptyMaskBeforeAnySearchAndAttributeZero) {
    EXPECT_EQ(TWLdir("", 32), "");
    EXPECT_EQ(TWLdir("*.*", 0), "");
    EXPECT_EQ(TWLdir("", 0), "");
    EXPECT_EQ(TWLdir("TOP.TXT", 32), "TOP.TXT");
    EXPECT_EQ(TWLdir("SUB\\*.TXT", 32), "F.TXT");

    // The core form: the record in the library state, the 13 name bytes.
    char name[13];
    // The filler makes sure that the terminating zero after the name comes from the call and was
    // not in the buffer before.
    std::memset(name, 'x', sizeof name);
    TWLdir("top.txt", 32, name);
    EXPECT_STREQ(name, "TOP.TXT");
    EXPECT_EQ(st().find_record[pc::FindRecord::kAttribute], 32);
    EXPECT_EQ(machine->disk().transfer_area(),
              (pc::FarAddr{pc::Dos::kDataSeg, uint16_t(twl::kStateOff + offsetof(twl::State, find_record))}));
    TWLdir("", 32, name);
    EXPECT_STREQ(name, "");
}

TEST_F(DiskUtilsTest, PathOfTheCurrentDrive) {
    EXPECT_EQ(TWLpath(), "");
    disk().change_directory("SUB\\ZZ");
    EXPECT_EQ(TWLpath(), "SUB\\ZZ");
    disk().change_directory("D:\\");  // not ready: stays
    // The empty path shows that the switch took effect: with C: still current the answer would be
    // SUB\ZZ.
    TWLsetdrive("d");
    EXPECT_EQ(TWLpath(), "");
}

TEST_F(DiskUtilsTest, CurrentDriveLetter) {
    EXPECT_EQ(twl::TWLdrive(), "C");
    EXPECT_EQ(TWLdrive(), 67);
    TWLsetdrive("a");
    EXPECT_EQ(disk().current_drive(), 0);
    EXPECT_EQ(twl::TWLdrive(), "A");
    TWLsetdrive("Drive D");
    EXPECT_EQ(twl::TWLdrive(), "D");
    TWLsetdrive("q");  // no such drive: unchanged
    EXPECT_EQ(twl::TWLdrive(), "D");
    TWLsetdrive("");
    EXPECT_EQ(twl::TWLdrive(), "D");
    // The numeric form counts from A: as 0, so 2 selects C:.
    TWLsetdrive(2);
    EXPECT_EQ(TWLdrive(), 'C');
    // C: is current here, so cutting the argument to 8 bits would show: 256 would become 0 and
    // select A:, 259 would become 3 and select D:.
    for (int16_t past_8_bits : {256, 259, -254, -1, 0x7FFF}) {  // their low bytes name A: to D:
        TWLsetdrive(past_8_bits);
        EXPECT_EQ(TWLdrive(), 'C') << past_8_bits;
    }
}

TEST_F(DiskUtilsTest, TheGuardAnswersDeviceErrors) {
    machine->memory().set_vector(0x24, kOwnCritical);
    bool asked = false;
    machine->register_code(kOwnCritical, [&](pc::Regs& r) {
        asked = true;
        // Failing the request lets the direct search at the end of the test return instead of
        // trying the drive again.
        r.set_al(pc::kFail);
    });
    EXPECT_EQ(TWLdir("D:*.*", 32), "");
    EXPECT_FALSE(asked);
    EXPECT_EQ(machine->dos().prompts(), 0u);
    EXPECT_EQ(machine->memory().vector(0x24), kOwnCritical);  // put back
    EXPECT_EQ((pc::FarAddr{st().prev_critical_seg, st().prev_critical_off}), kOwnCritical);

    // Without the guard the same search would have asked.
    disk().find_first("D:*.*", 32);
    EXPECT_TRUE(asked);
}

TEST_F(DiskUtilsTest, TheDefaultHandlerIsNeverReached) {
    EXPECT_EQ(TWLdir("D:\\*.*", 16), "");
    EXPECT_EQ(TWLdir("A:*.*", 16), "");
    EXPECT_EQ(machine->dos().prompts(), 0u);
    EXPECT_EQ(machine->memory().vector(0x24), pc::Dos::kDefaultCritical);
}

TEST_F(DiskUtilsTest, DriveCountStopsAtTheFirstGap) {
    // Counting starts at A: and ends at the first missing letter. With two floppies, C:, D: and G:
    // the count is 4, as E: is missing; with no floppies it is 0 although C: exists.
    struct Case {
        const char* what;
        std::vector<char> letters;
        int floppies;
        int16_t count;
    } cases[] = {
        {"A, B, C, D", {'C', 'D'}, 2, 4},
        {"gap at E, G in use", {'C', 'D', 'G'}, 2, 4},
        {"no B", {'C'}, 1, 1},
        {"no A", {'C'}, 0, 0},
        {"up to last drive", {'C', 'D', 'E'}, 2, 5},
        {"beyond last drive", {'C', 'D', 'E', 'F'}, 2, 6},
    };
    for (const Case& c : cases) {
        pc::MachineConfig cfg;
        // Emptied first so that only the case's own letters are added, whatever a fresh
        // configuration holds.
        cfg.disk.drives.clear();
        for (char l : c.letters) cfg.disk.drives.push_back({l, tmp.path.string()});
        cfg.disk.floppy_drives = c.floppies;
        rebuild(cfg);
        EXPECT_EQ(TWLnumdrives(), c.count) << c.what;
        EXPECT_EQ(TWLdrive(), 'C') << c.what;  // left where it was
    }
}

}  // namespace
