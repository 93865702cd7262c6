// The game port: one-shots timed in port reads, buttons active low, missing
// sticks whose axis bits stay 1.
#include <gtest/gtest.h>

#include "pc/machine.h"

namespace {

// Reads after a write for which the bit stays 1 (stops at `limit`).
int one_shot(pc::Machine& m, uint8_t bit, int limit = 5000) {
    m.out(0x201, 0);
    // The read that finds the bit clear is not counted, and the limit ends the loop for an axis
    // that never runs out.
    int n = 0;
    while (n < limit && (m.in(0x201) & bit)) ++n;
    return n;
}

TEST(GamePort, AxesRunForTheirPositionInPortReads) {
    pc::Machine m;
    pc::GamePort& port = m.gameport();
    struct Case {
        int position;
        // The counts fit 24 + (position + 32768) * 1100 / 65536, rounded down: 16384 gives 24 +
        // 825 = 849. Positions outside the 16-bit range are held at its ends.
        int reads;
    } cases[] = {{0, 574}, {-32768, 24}, {32767, 1123}, {-99999, 24}, {99999, 1123}, {16384, 849}};
    for (const Case& c : cases) {
        port.set_position(1, 0, c.position);
        EXPECT_EQ(one_shot(m, 0x08), c.reads) << c.position;
        EXPECT_EQ(one_shot(m, 0x04), 574) << "x keeps its place";
    }
    // 1200 reads outlast the longest run of 1123.
    for (int i = 0; i < 1200; ++i) m.in(0x201);
    EXPECT_EQ(m.in(0x201) & 0x0F, 0) << "once run out, the bits stay 0";
}

TEST(GamePort, APositionChangedMidRunCountsFromTheNextWrite) {
    pc::Machine m;
    m.out(0x201, 0);
    for (int i = 0; i < 100; ++i) m.in(0x201);
    m.gameport().set_position(0, -32768, 0);
    // Starts at the 100 reads already made, so n is the length of the whole run: still 574,
    // although the stick moved.
    int n = 100;
    while (m.in(0x201) & 0x01) ++n;
    EXPECT_EQ(n, 574);
    EXPECT_EQ(one_shot(m, 0x01), 24);
}

TEST(GamePort, ButtonsReadZeroWhilePressed) {
    pc::Machine m;
    pc::GamePort& port = m.gameport();
    EXPECT_EQ(m.in(0x201) & 0xF0, 0xF0);
    port.set_button(0, 1, true);
    port.set_button(1, 0, true);
    // Stick 0 button 1 clears 0x20 and stick 1 button 0 clears 0x40, leaving 0x90; rest(1) then
    // gives 0x40 back.
    EXPECT_EQ(m.in(0x201) & 0xF0, 0x90);
    port.rest(1);
    EXPECT_EQ(m.in(0x201) & 0xF0, 0xD0);
    port.set_button(2, 0, true);   // no such stick
    port.set_button(0, 5, true);   // no such button
    EXPECT_EQ(m.in(0x201) & 0xF0, 0xD0);
}

TEST(GamePort, MissingSticksNeverAnswer) {
    pc::MachineConfig cfg;
    cfg.gameport.sticks = 1;
    pc::Machine m(cfg);
    m.gameport().set_button(1, 0, true);
    EXPECT_EQ(one_shot(m, 0x04), 5000);
    EXPECT_EQ(one_shot(m, 0x08), 5000);
    EXPECT_EQ(one_shot(m, 0x01), 574);
    EXPECT_EQ(m.in(0x201) & 0xC0, 0xC0) << "its buttons read released";
}

}  // namespace
