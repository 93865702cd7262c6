// Bit helpers, the sort and the highest set bit.
#include <vector>

#include "fixture.h"

namespace {

// The helpers share one signature, so a single table can drive them all. A bit number outside 0 to
// 15 leaves the value unchanged when setting, resetting or toggling, and gives 0 when reading or
// shifting; it is not reduced to its low four bits, which would turn -16 into bit 0 and toggle 6
// to 7. A set bit reads as -1, not 1.
TEST_F(MachineTest, BitHelpers) {
    struct Case {
        const char* what;
        int16_t (*fn)(int16_t, int16_t);
        int16_t value, n, result;
    } cases[] = {
        {"setbit", TWLsetbit, 5, 1, 7},
        {"setbit already set", TWLsetbit, 7, 1, 7},
        {"setbit 15", TWLsetbit, 0, 15, int16_t(0x8000)},
        {"setbit 16", TWLsetbit, 5, 16, 5},
        {"setbit -1", TWLsetbit, 5, -1, 5},
        {"resetbit", TWLresetbit, 7, 1, 5},
        {"resetbit clear", TWLresetbit, 5, 1, 5},
        {"resetbit 16", TWLresetbit, -1, 16, -1},
        {"togglebit set", TWLtogglebit, 7, 0, 6},
        {"togglebit clear", TWLtogglebit, 6, 0, 7},
        {"togglebit -16", TWLtogglebit, 6, -16, 6},
        {"readbit 15", TWLreadbit, int16_t(0x8000), 15, -1},
        {"readbit clear", TWLreadbit, 0x7FFF, 15, 0},
        {"readbit 16", TWLreadbit, 1, 16, 0},
        {"readbit -1", TWLreadbit, -1, -1, 0},
        {"shiftleft 15", TWLshiftleft, 1, 15, int16_t(0x8000)},
        {"shiftleft 16", TWLshiftleft, 1, 16, 0},
        {"shiftleft loses the top", TWLshiftleft, int16_t(0xC001), 1, int16_t(0x8002)},
        {"shiftleft negative count", TWLshiftleft, 1, -1, 0},
        {"shiftleft 0", TWLshiftleft, 0x1234, 0, 0x1234},
        {"shiftright 15", TWLshiftright, int16_t(0x8000), 15, 1},
        {"shiftright zeros in", TWLshiftright, -1, 8, 0x00FF},
        {"shiftright 16", TWLshiftright, -1, 16, 0},
        {"shiftright negative count", TWLshiftright, -1, -3, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fn(c.value, c.n), c.result) << c.what;
}

TEST_F(MachineTest, SortAscendingInPlace) {
    std::vector<int16_t> a{3, -1, 2, -1};
    TWLsort(a.data(), 4);
    EXPECT_EQ(a, (std::vector<int16_t>{-1, -1, 2, 3}));

    // The extremes of the range show that the comparison is signed and does not overflow.
    std::vector<int16_t> b{32767, -32768, 0, 5, -5, 32767};
    TWLsort(b.data(), 6);
    EXPECT_EQ(b, (std::vector<int16_t>{-32768, -5, 0, 5, 32767, 32767}));

    std::vector<int16_t> part{9, 8, 7, 6};
    TWLsort(part.data(), 3);  // only the first three
    EXPECT_EQ(part, (std::vector<int16_t>{7, 8, 9, 6}));

    // Counts below two leave the array alone. The last one is the delicate case: -32768 less one,
    // kept in 16 bits, is 32767.
    for (int16_t n : {1, 0, -1, -32768}) {
        std::vector<int16_t> c{5, 4, 3};
        TWLsort(c.data(), n);
        EXPECT_EQ(c, (std::vector<int16_t>{5, 4, 3})) << n;
    }
}

TEST_F(MachineTest, HighBitReturnsTheMaskAndRecordsTheBit) {
    EXPECT_EQ(st().high_bit, 6);  // before any call
    // Only the low byte is searched, so 0x7F00 counts as having no bit set: the mask is 0 and the
    // recorded number is 255. For 0x00A0 the highest bit is 7 and the mask 128.
    struct Case {
        int16_t value, mask;
        uint8_t recorded;
    } cases[] = {
        {0, 0, 255}, {0x0101, 1, 0}, {0x0005, 4, 2}, {0x00A0, 128, 7}, {-1, 128, 7}, {0x7F00, 0, 255}, {0x0040, 64, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TWLhighbit(c.value), c.mask) << c.value;
        EXPECT_EQ(st().high_bit, c.recorded) << c.value;
    }
}

}  // namespace
