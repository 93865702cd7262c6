/*
 * Checks how the emulated DOS manages memory blocks, stores interrupt vectors and answers critical
 * errors. Block sizes are in paragraphs of 16 bytes, and every block costs one more paragraph for
 * its header, which explains the odd ones in the sums. The program owns all memory at the start,
 * so a test must shrink its block before it can allocate. A failed call sets carry and puts the
 * error code in value; a failed resize also gives the largest possible size in extra.
 */
#include <gtest/gtest.h>

#include "pc/machine.h"

namespace {

pc::Machine machine_with_reserve(uint32_t bytes) {
    pc::MachineConfig cfg;
    cfg.dos.program_reserve = bytes;
    return pc::Machine(cfg);
}

struct DosMemory : ::testing::Test {
    // Built by a lambda in the initialiser because the machine below takes the finished
    // configuration when it is constructed.
    pc::MachineConfig cfg = [] {
        pc::MachineConfig c;
        c.dos.program_reserve = 100 * 1024;
        return c;
    }();
    pc::Machine m{cfg};
    pc::Dos& dos = m.dos();
    uint16_t program_paras() { return dos.block_size(pc::Dos::kPsp); }
};

TEST_F(DosMemory, TheProgramHoldsAllMemoryAtStart) {
    // 100 KiB are 100 * 64 = 6400 paragraphs, on top of the fixed part.
    EXPECT_EQ(program_paras(), pc::Dos::kProgramFixedParas + 100 * 64);
    EXPECT_EQ(dos.largest_free(), 0);
    pc::DosResult r = dos.allocate(1);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.value, pc::kDosNoMemory);
}

TEST_F(DosMemory, ShrinkingFreesMemoryForBlocks) {
    uint16_t full = program_paras();
    // Gives up 0x1001 paragraphs: one becomes the header of the free block and 0x1000 remain
    // usable.
    ASSERT_TRUE(dos.resize(pc::Dos::kPsp, uint16_t(full - 0x1001)));
    EXPECT_EQ(dos.largest_free(), 0x1000);
    pc::DosResult a = dos.allocate(0x1000);
    ASSERT_FALSE(a.carry);
    EXPECT_EQ(a.value, pc::Dos::kPsp + full - 0x1001 + 1);
    // The program cannot grow back over the new block.
    pc::DosResult g = dos.resize(pc::Dos::kPsp, full);
    EXPECT_TRUE(g.carry);
    // The block directly behind is in use, so the largest possible size is the present one.
    EXPECT_EQ(g.extra, full - 0x1001);
    EXPECT_TRUE(dos.free(a.value));
    EXPECT_TRUE(dos.resize(pc::Dos::kPsp, full));
}

TEST_F(DosMemory, FailedGrowthReportsTheLargestPossibleSize) {
    uint16_t full = program_paras();
    ASSERT_TRUE(dos.resize(pc::Dos::kPsp, uint16_t(full - 100)));
    pc::DosResult g = dos.resize(pc::Dos::kPsp, uint16_t(full + 100));
    EXPECT_TRUE(g.carry);
    EXPECT_EQ(g.extra, full);
    EXPECT_EQ(program_paras(), full - 100);  // unchanged
    // The size reported by the failed call can be used as it is for a second try.
    EXPECT_TRUE(dos.resize(pc::Dos::kPsp, g.extra));
    EXPECT_EQ(program_paras(), full);
}

TEST_F(DosMemory, FreedNeighboursMerge) {
    uint16_t full = program_paras();
    ASSERT_TRUE(dos.resize(pc::Dos::kPsp, uint16_t(full - 300)));
    uint16_t a = dos.allocate(100).value, b = dos.allocate(100).value;
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(dos.free(a));
    EXPECT_TRUE(dos.free(b));
    EXPECT_EQ(dos.largest_free(), 299);
    // largest_free counted the neighbours as one run of 300 - 1 = 299 paragraphs but left the
    // blocks separate; the allocation below gets the joined run at a's segment.
    EXPECT_EQ(dos.block_size(b), 100);  // asking joined nothing
    EXPECT_EQ(dos.allocate(299).value, a);
}

TEST_F(DosMemory, BadBlocksAreRefused) {
    EXPECT_EQ(dos.free(0x1234).value, pc::kDosBadBlock);
    EXPECT_EQ(dos.resize(0x1234, 5).value, pc::kDosBadBlock);
    EXPECT_TRUE(dos.free(0x1234).carry);
}

TEST(DosMemoryLimits, ReserveIsClampedTo640K) {
    pc::Machine m = machine_with_reserve(2u << 20);
    EXPECT_EQ(m.dos().block_size(pc::Dos::kPsp), pc::Dos::kArenaEnd - pc::Dos::kPsp);
}

TEST(DosVectors, SetAndGetGoThroughTheTable) {
    pc::Machine m;
    m.dos().set_vector(0x60, {0x1234, 0x5678});
    // Each vector takes 4 bytes, so 0x60 lies at 0x180, with the offset first and the segment two
    // bytes later.
    EXPECT_EQ(m.memory().read16(0, 0x180), 0x5678);
    EXPECT_EQ(m.memory().read16(0, 0x182), 0x1234);
    EXPECT_EQ(m.dos().get_vector(0x60), (pc::FarAddr{0x1234, 0x5678}));
}

TEST(DosCriticalError, DefaultHandlerRecordsThePromptAndFails) {
    pc::Machine m;
    EXPECT_EQ(m.dos().critical_error(2, 0x15, false), pc::kFail);
    EXPECT_EQ(m.dos().prompts(), 1u);
    // A program's own handler replaces the prompt.
    m.register_code({0x2000, 0x10}, [](pc::Regs& r) { r.set_al(pc::kFail); });
    m.dos().set_vector(0x24, {0x2000, 0x10});
    EXPECT_EQ(m.dos().critical_error(2, 0x15, true), pc::kFail);
    // Both handlers answer kFail, so only the unchanged prompt count shows that the default one
    // did not run.
    EXPECT_EQ(m.dos().prompts(), 1u);
}

}  // namespace
