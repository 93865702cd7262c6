// The 8237 DMA controller: programming through its ports, and single
// transfers that read machine memory.
#include <gtest/gtest.h>

#include "pc/machine.h"

namespace {

struct Dma : ::testing::Test {
    pc::Machine m;
    // Refers into m, so m has to be declared, and thereby constructed, first.
    pc::Dma& dma = m.dma();

    // Channel c reading `count` bytes from linear `addr` in `mode`.
    void program(int c, uint32_t addr, uint16_t count, uint8_t mode) {
        // The page register ports do not follow channel order, hence the table.
        static constexpr uint16_t kPage[4] = {0x87, 0x83, 0x81, 0x82};
        // Bit 2 sets the mask of channel c, which keeps it idle while half programmed; the last
        // write of this method clears it again.
        m.out(0x0A, uint8_t(4 + c));
        // Resets the byte flip-flop so that the next address byte is taken as the low one.
        m.out(0x0C, 0);
        m.out(0x0B, uint8_t(mode | c));
        // The page holds the bits above 16: 0x23450 becomes page 2 and offset 0x3450.
        m.out(kPage[c], uint8_t(addr >> 16));
        m.out(uint16_t(2 * c), uint8_t(addr));
        m.out(uint16_t(2 * c), uint8_t(addr >> 8));
        // The controller performs one transfer more than the programmed count, so 3 bytes are
        // written as 2.
        m.out(uint16_t(2 * c + 1), uint8_t(count - 1));
        m.out(uint16_t(2 * c + 1), uint8_t((count - 1) >> 8));
        m.out(0x0A, uint8_t(c));
    }
    // A refused request is recorded as -1, which cannot be confused with a byte of 0xFF.
    std::vector<int> take(int c, int n) {
        std::vector<int> got;
        for (int i = 0; i < n; ++i) {
            uint8_t b;
            got.push_back(dma.read_for_device(c, b) ? b : -1);
        }
        return got;
    }
};

TEST_F(Dma, EveryChannelReadsItsBytesAndReportsTheirAddress) {
    for (int c = 0; c < 4; ++c) {
        uint32_t addr = 0x23450 + uint32_t(c) * 0x1000;
        for (int i = 0; i < 3; ++i) *m.memory().linear(addr + uint32_t(i)) = uint8_t(0x10 * c + i);
        program(c, addr, 3, 0x48);  // single, memory to device, no auto-initialise
        EXPECT_EQ(dma.next_address(c), addr) << c;
        EXPECT_EQ(take(c, 4), (std::vector<int>{0x10 * c, 0x10 * c + 1, 0x10 * c + 2, -1})) << c;
        EXPECT_TRUE(dma.channel(c).masked) << "terminal count masks a channel that does not auto-initialise";
        // The low four bits hold one terminal count flag per channel; the high bits are requests
        // and are left out.
        EXPECT_EQ(m.in(0x08) & 0x0F, 1 << c);
        EXPECT_EQ(m.in(0x08) & 0x0F, 0) << "reading the status clears it";
    }
}

TEST_F(Dma, AutoInitialiseStartsOverAtTerminalCount) {
    for (int i = 0; i < 4; ++i) *m.memory().linear(0x9000 + uint32_t(i)) = uint8_t(i + 1);
    // 0x58 is 0x48 plus the auto-initialise bit 0x10. Nine reads of a 4-byte block run 4 + 4 + 1,
    // passing terminal count twice.
    program(1, 0x9000, 4, 0x58);
    EXPECT_EQ(take(1, 9), (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 1}));
    EXPECT_EQ(dma.channel(1).terminal_counts, 2u);
    EXPECT_FALSE(dma.channel(1).masked);
}

TEST_F(Dma, AddressWrapsInsideItsPageAndCountsDown) {
    *m.memory().linear(0x1FFFF) = 0xAB;
    *m.memory().linear(0x10000) = 0xCD;
    *m.memory().linear(0x20000) = 0xEE;
    program(3, 0x1FFFF, 2, 0x48);
    EXPECT_EQ(take(3, 2), (std::vector<int>{0xAB, 0xCD})) << "no carry into the page register";
    // Decrementing from the top of a page; current address and count read back.
    program(2, 0x10001, 16, 0x68);
    // Reads 0x10001 and 0x10000, after which the offset wraps to 0xFFFF. The count register
    // started at 15 and is now 13.
    take(2, 2);
    m.out(0x0C, 0);
    EXPECT_EQ(m.in(0x04) | m.in(0x04) << 8, 0xFFFF);
    EXPECT_EQ(m.in(0x05) | m.in(0x05) << 8, 13);
}

TEST_F(Dma, MasksFromEveryMaskPort) {
    // Auto-initialise and a 16-byte block rule out masking by terminal count, so a -1 below comes
    // from a mask port.
    program(0, 0x5000, 16, 0x58);
    m.out(0x0F, 0x0F);  // all masked
    EXPECT_EQ(take(0, 1), std::vector<int>{-1});
    m.out(0x0E, 0);     // all clear
    EXPECT_NE(take(0, 1), std::vector<int>{-1});
    m.out(0x0D, 0);     // master clear masks all
    EXPECT_EQ(take(0, 1), std::vector<int>{-1});
}

TEST_F(Dma, VerifyTransfersReadNoMemory) {
    *m.memory().linear(0x7000) = 0x12;
    program(1, 0x7000, 2, 0x40);  // transfer type 00: verify
    // The device gets 0xFF instead of the 0x12 in memory, yet the transfer is still counted.
    EXPECT_EQ(take(1, 1), std::vector<int>{0xFF});
    EXPECT_EQ(dma.channel(1).transfers, 1u);
}

}  // namespace
