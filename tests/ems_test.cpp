/*
 * Checks expanded memory as a program meets it: pages allocated under a handle and shown through a
 * four-slot window. Tests call the manager directly, except one that goes through interrupt 0x67.
 * A handle comes from allocate(), map_page() puts one of its pages into a slot, and the tests then
 * look at the frame's memory, by content or by host address. Releasing a handle ends its mappings
 * too.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "pc/machine.h"

namespace {

struct Ems : ::testing::Test {
    pc::Machine m;
    pc::Ems& ems = m.ems();
    // Looks the slot up afresh at each call, since mapping can change the host address behind it.
    // Slot 3 has the largest offset, 0xC000; slot 4 would wrap to 0 in 16 bits.
    uint8_t* frame(int k) { return m.memory().at(pc::kFrameSeg, uint16_t(k * pc::kPageSize)); }
};

TEST_F(Ems, DeviceHeaderNamesTheManager) {
    pc::FarAddr v = m.memory().vector(0x67);
    EXPECT_EQ(std::memcmp(m.memory().at(v.seg, 10), "EMMXXXX0", 8), 0);
}

TEST_F(Ems, AbsentManagerLeavesNoHeader) {
    pc::MachineConfig cfg;
    cfg.ems.present = false;
    pc::Machine bare(cfg);
    pc::FarAddr v = bare.memory().vector(0x67);
    EXPECT_NE(std::memcmp(bare.memory().at(v.seg, 10), "EMMXXXX0", 8), 0);
}

TEST_F(Ems, AllocationTakesFreePages) {
    EXPECT_EQ(ems.unallocated_pages().value, 512);
    pc::EmsResult a = ems.allocate(16);
    ASSERT_EQ(a.status, pc::kEmsOk);
    EXPECT_EQ(ems.unallocated_pages().value, 512 - 16);
    // 600 exceeds even the full pool of 512, so this fails whatever else is allocated.
    EXPECT_EQ(ems.allocate(600).status, pc::kEmsNotEnoughPages);
    EXPECT_EQ(ems.allocate(0).status, pc::kEmsZeroPages);
    EXPECT_EQ(ems.release(a.value).status, pc::kEmsOk);
    EXPECT_EQ(ems.unallocated_pages().value, 512);
    EXPECT_EQ(ems.release(a.value).status, pc::kEmsBadHandle);
}

TEST_F(Ems, MappedPagesShowTheirContentAndKeepIt) {
    uint16_t h = ems.allocate(8).value;
    for (uint16_t p = 0; p < 8; ++p) {
        // All eight pages are filled through slot 0, so seven must keep their bytes while out of
        // sight.
        ems.map_page(0, p, h);
        std::memset(frame(0), 0x10 + p, pc::kPageSize);
    }
    // Maps in reverse: slot 0 shows page 7 (0x17) and slot 3 shows page 4 (0x14).
    for (uint16_t p = 0; p < 4; ++p) ems.map_page(uint8_t(p), uint16_t(7 - p), h);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(*frame(k), 0x10 + 7 - k) << k;
}

TEST_F(Ems, ConsecutivePagesFormOneRun) {
    uint16_t h = ems.allocate(4).value;
    for (uint8_t k = 0; k < 4; ++k) ems.map_page(k, k, h);
    EXPECT_EQ(frame(3), frame(0) + 3 * pc::kPageSize);
}

TEST_F(Ems, SamePageInTwoPlacesIsOneStorage) {
    uint16_t h = ems.allocate(2).value;
    ems.map_page(0, 1, h);
    ems.map_page(2, 1, h);
    *frame(0) = 0x5A;
    EXPECT_EQ(*frame(2), 0x5A);
}

TEST_F(Ems, SaveAndRestoreBringBackTheMapping) {
    uint16_t h = ems.allocate(8).value;
    for (uint8_t k = 0; k < 4; ++k) ems.map_page(k, k, h);
    uint8_t* before[4];
    for (int k = 0; k < 4; ++k) before[k] = frame(k);
    EXPECT_EQ(ems.save_mapping(h).status, pc::kEmsOk);
    // A handle has room for one saved mapping, and restoring uses it up, hence the failing second
    // restore below.
    EXPECT_EQ(ems.save_mapping(h).status, pc::kEmsSaveAreaInUse);
    for (uint8_t k = 0; k < 4; ++k) ems.map_page(k, uint16_t(4 + k), h);
    EXPECT_EQ(ems.restore_mapping(h).status, pc::kEmsOk);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(frame(k), before[k]);
    EXPECT_EQ(ems.restore_mapping(h).status, pc::kEmsNoSavedContext);
}

TEST_F(Ems, BadRequestsChangeNothing) {
    uint16_t h = ems.allocate(2).value;
    ems.map_page(0, 0, h);
    uint8_t* shown = frame(0);
    // The handle owns pages 0 and 1 and the slots are 0 to 3, so 2 and 4 are the first values out
    // of range.
    EXPECT_EQ(ems.map_page(0, 2, h).status, pc::kEmsBadLogicalPage);
    EXPECT_EQ(ems.map_page(4, 0, h).status, pc::kEmsBadPhysicalPage);
    EXPECT_EQ(ems.map_page(0, 0, 99).status, pc::kEmsBadHandle);
    EXPECT_EQ(frame(0), shown);
}

TEST_F(Ems, ReleasedPagesLeaveTheFrame) {
    uint16_t h = ems.allocate(1).value;
    ems.map_page(1, 0, h);
    // Zeros make sure the 0xFF read after the release cannot be the page's own content.
    std::memset(frame(1), 0, pc::kPageSize);
    ems.release(h);
    EXPECT_EQ(*frame(1), 0xFF);  // nothing shown there any more
}

TEST_F(Ems, AnUnmappedFrameHoldsAWholeRunAndFloatsAgainWhenUnmapped) {
    std::memset(frame(0), 0, 4 * pc::kPageSize);  // one 64 KiB run, nothing mapped
    EXPECT_EQ(*frame(3), 0);
    uint16_t h = ems.allocate(1).value;
    ems.map_page(3, 0, h);
    ems.map_page(3, 0xFFFF, h);  // unmap again
    EXPECT_EQ(*frame(3), 0xFF);
    EXPECT_EQ(frame(3), frame(0) + 3 * pc::kPageSize);
}

TEST_F(Ems, RequestsThroughTheVectorTable) {
    pc::Regs r;
    r.set_ah(0x43);
    r.bx = 4;
    m.interrupt(0x67, r);
    EXPECT_EQ(r.ah(), 0);
    uint16_t h = r.dx;
    r = {};
    r.set_ah(0x41);
    m.interrupt(0x67, r);
    EXPECT_EQ(r.bx, pc::kFrameSeg);
    EXPECT_EQ(ems.counters().allocations, 1u);
    EXPECT_NE(ems.page(h, 3), nullptr);
}

}  // namespace
