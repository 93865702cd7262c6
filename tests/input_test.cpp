// The keyboard handler, the joysticks and the mouse routines on a fresh
// machine: keys through the keyboard controller, sticks on the game port,
// the mouse through its driver.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"

namespace {

// Exercises the library's input routines against an emulated machine: events are injected at the
// device side, idle turns let the interrupts run, and then the routines' return values are
// compared with the library's own state. Truth is -1 and falsehood 0 in these routines. Blocking
// calls need keys to arrive while they wait, so a scripted front end feeds them from inside the
// machine's frame loop. Fixtures for absent hardware pass a changed configuration down to the
// machine, and the mouse fixture initialises the library and the picture mode before its tests.
struct Input : MachineTest {
    explicit Input(pc::MachineConfig cfg = {}) : MachineTest(cfg) {}
    // Lets the machine deliver what is waiting.
    void settle() {
        // The count is fixed rather than tied to a condition, so tests that expect nothing to
        // arrive also come to an end.
        for (int i = 0; i < 50; ++i) machine->idle();
    }
    // An extended key sends the prefix E0 before its scan code, so one press can mean two
    // interrupts; settling lets both be handled before the caller looks.
    void press(uint8_t scan, bool extended = false) { machine->keyboard().press(scan, extended), settle(); }
    void release(uint8_t scan, bool extended = false) { machine->keyboard().release(scan, extended), settle(); }
    uint8_t bios_flags() { return mem().read8(pc::kBiosDataSeg, pc::kBdaKeyFlags); }
};

// ---- Keyboard ----

TEST_F(Input, HeldKeysAreTrueTogetherAndGreyKeysShareTheirTwinsEntry) {
    TWLinstallkeyboard();
    press(0x4B, true);  // grey left arrow
    press(0x1E);        // A
    EXPECT_EQ(TWLkey(0x4B), -1);
    EXPECT_EQ(TWLkey(0x1E), -1);
    EXPECT_EQ(TWLkey(0x60), 0) << "E0 is the release of 60h";
    // The release arrives as E0 CB. CB without bit 7 is 4B, so it clears the entry that the
    // keypad's 4 key also uses, and A stays held.
    release(0x4B, true);
    EXPECT_EQ(TWLkey(0x4B), 0);
    EXPECT_EQ(TWLkey(0x1E), -1);
    for (uint8_t grey : {0x48, 0x4D, 0x50}) {
        press(grey, true);
        EXPECT_EQ(TWLkey(grey), -1) << int(grey);
        release(grey, true);
    }
    // The handler acknowledged each byte on 61h bit 7 and ended each interrupt.
    EXPECT_EQ(machine->in(0x61) & 0x80, 0x80);
    // A handler that did not send its end of interrupt would leave the keyboard line in service,
    // and later keys would be held back.
    EXPECT_EQ(machine->pic().in_service(), 0);
    // Nothing reached the BIOS buffer.
    EXPECT_FALSE(machine->bios().key_peek());
}

TEST_F(Input, PrefixBytesOnlyClearTheirOwnEntries) {
    TWLinstallkeyboard();
    // Both entries are set by hand so that clearing them can be seen. E0 and E1 have bit 7 set, so
    // they count as releases of 60h and 61h.
    st().key_state[0x60] = st().key_state[0x61] = 1;
    machine->keyboard().send(0xE0);
    machine->keyboard().send(0xE1);
    settle();
    EXPECT_EQ(st().key_state[0x60], 0);
    EXPECT_EQ(st().key_state[0x61], 0);
}

TEST_F(Input, ScanCodeTables) {
    // Any nonzero shift selects the shifted table, as the A row with shift 5 shows. Keys without a
    // character give 0, and so do codes outside 0..127 instead of reading past the tables.
    struct Case {
        int16_t scan, shift, code;
    } cases[] = {
        {0x02, 0, 0x31}, {0x02, 1, 0x21}, {0x03, 1, 0x40}, {0x0D, 1, '+'}, {0x0E, 0, 0}, {0x10, 0, 'q'},
        {0x19, 1, 'P'},  {0x1B, 1, '}'},  {0x1C, 1, 0x0D}, {0x1E, 5, 'A'}, {0x28, 1, 0x22}, {0x29, 0, 0x60},
        {0x29, 1, '~'},  {0x2B, 0, 0x5C}, {0x2B, 1, 0x7C}, {0x35, 1, '?'}, {0x37, 0, '*'}, {0x37, 1, 0},
        {0x39, 1, ' '},  {0x3B, 0, 0},    {0x47, 0, '7'},  {0x4A, 1, '-'}, {0x4C, 1, 0x35}, {0x4D, 1, 0},
        {0x53, 0, '.'},  {0x54, 0, 0},    {0x7F, 1, 0},    {0, 0, 0},
        // Outside the tables.
        {128, 0, 0}, {-1, 1, 0}, {32767, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TWLasc(c.scan, c.shift), c.code) << c.scan << " shift " << c.shift;
}

TEST_F(Input, ScanCodesOutsideTheTableAreNeverHeldAndNeverWaitedFor) {
    TWLinstallkeyboard();
    for (int16_t scan : {-1, 128, 255, -32768}) {
        EXPECT_EQ(TWLkey(scan), 0);
        TWLwaitforkey(scan);  // returns at once
    }
}

TEST_F(Input, WaitsReturnAtOnceWithoutTheHandler) {
    // Only the handler fills the key table, so waiting without it would never end. Here -1 means
    // that no scan code was read, not true.
    EXPECT_EQ(TWLwaitkey(), -1);
    TWLwaitforkey(0x1E);
    EXPECT_EQ(TWLkey(0x1E), 0);
}

// A key pressed now and released `frames` retraces later, from the front end.
struct Tapper : pc::FrontEnd {
    void present(const pc::Frame&) override { ++frames; }
    void pump(pc::Machine& m) override {
        // Pumping may happen several times in one frame, so the flag makes sure the keys are sent
        // once. The frame number is tested for equality, which needs at least one pump while
        // exactly two frames have been shown.
        if (frames == 2 && !pressed) {
            for (uint8_t s : down) m.keyboard().press(s);
            pressed = true;
        }
        if (frames == 4 && !released) {
            for (uint8_t s : up) m.keyboard().release(s);
            released = true;
        }
        if (frames == 6 && !rest) {
            for (uint8_t s : later) m.keyboard().release(s);
            rest = true;
        }
    }
    // Scan codes sent as presses at frame 2, as releases at frame 4, and as the remaining releases
    // at frame 6.
    std::vector<uint8_t> down, up, later;
    uint64_t frames = 0;
    bool pressed = false, released = false, rest = false;
};

TEST_F(Input, WaitingReadsFollowPressAndRelease) {
    TWLinstallkeyboard();
    Tapper t;
    t.down = {0x1F};
    t.up = {0x1F};
    machine->set_front_end(&t);
    // The call blocks, and the machine it runs on calls the front end meanwhile. The press comes
    // at frame 2 and the release at frame 4, so a return before frame 4 would mean it had not
    // waited for the release.
    EXPECT_EQ(TWLwaitkey(), 0x1F);
    EXPECT_GE(t.frames, 4u) << "returns once the key is let go";
}

TEST_F(Input, InkeyCases) {
    // An empty up list also marks the cases in which the call must return without waiting. F1 has
    // no character but is still waited for. In the case where Shift goes first, the capital A
    // shows that letting Shift go during the wait does not change the result.
    struct Case {
        const char* what;
        std::vector<uint8_t> down, up, later;
        std::string text;
    } cases[] = {
        {"nothing held", {}, {}, {}, ""},
        {"only Shift", {0x2A}, {}, {0x2A}, ""},
        {"F1 gives no character", {0x3B}, {0x3B}, {}, ""},
        {"Shift with A", {0x2A, 0x1E}, {0x1E}, {0x2A}, "A"},
        {"Shift let go before A", {0x36, 0x1E}, {0x36}, {0x1E}, "A"},
        {"two keys: the lower scan code", {0x20, 0x1E}, {0x1E}, {0x20}, "a"},
    };
    for (const Case& c : cases) {
        // Starts each case on a rebuilt machine, so held keys and the front end of the case before
        // have no effect.
        rebuild({});
        TWLinstallkeyboard();
        Tapper t;
        t.down = c.down, t.up = c.up, t.later = c.later;
        machine->set_front_end(&t);
        while (t.frames < 3) machine->idle();  // the keys are down
        EXPECT_EQ(TWLinkey(), c.text) << c.what;
        if (c.up.empty()) {
            EXPECT_LT(t.frames, 4u) << c.what << ": no wait";
        } else {
            EXPECT_GE(t.frames, 4u) << c.what << ": waits for the release";
        }
    }
}

TEST_F(Input, RemovalPutsTheSystemBackAndClearsTheTable) {
    const pc::FarAddr bios_handler = mem().vector(9);
    TWLinstallkeyboard();
    // If the second install saved the current vector again, it would save the library's own
    // handler, and removal could no longer bring the BIOS handler back.
    TWLinstallkeyboard();  // a second install changes nothing
    EXPECT_EQ(mem().vector(9), twl::kKeyboardHandler);
    press(0x3A);  // Caps Lock on while installed
    release(0x3A);
    // 43h is Caps Lock (40h) with both Shift bits (02h and 01h). They are written directly because
    // the BIOS handler does not see keys while the library's is installed.
    mem().write8(pc::kBiosDataSeg, pc::kBdaKeyFlags, uint8_t(bios_flags() | 0x43));  // Caps, Shift as a BIOS would set them
    press(0x1E);  // held across the removal
    TWLremovekeyboard();
    EXPECT_EQ(mem().vector(9), bios_handler);
    EXPECT_EQ(bios_flags(), 0x20) << "Num Lock as at install time, Caps and Shift off";
    EXPECT_EQ(TWLkey(0x1E), 0);
    for (uint8_t v : st().key_state) ASSERT_EQ(v, 0);
    release(0x1E);
    EXPECT_FALSE(machine->bios().key_peek()) << "the release of a key held across the removal types nothing";
    // The word read holds the scan code 1E above the character 61h. The small a also confirms that
    // neither Caps Lock nor Shift was left on.
    press(0x1E);
    EXPECT_EQ(machine->bios().key_read(), 0x1E61) << "the BIOS reads keys again";
    TWLremovekeyboard();  // nothing more to do
    EXPECT_EQ(mem().vector(9), bios_handler);
}

TEST_F(Input, CloseRestoresTheVectorAndKeepsTheTable) {
    ASSERT_EQ(TWLinit(0, 0), 0);
    const pc::FarAddr bios_handler = mem().vector(9);
    TWLinstallkeyboard();
    press(0x1E);
    TWLclose();
    EXPECT_EQ(mem().vector(9), bios_handler);
    EXPECT_EQ(st().keyboard_installed, 0);
    // Unlike removal, closing leaves the table as it was. With the handler gone no release can
    // clear the entry, so A goes on reading as held.
    EXPECT_EQ(TWLkey(0x1E), -1);
}

// ---- Joysticks ----

struct NoSticks : Input {
    NoSticks() : Input(config()) {}
    // Static because it runs before the base class is built, when there is no object yet; the
    // machine takes its configuration at construction.
    static pc::MachineConfig config() {
        pc::MachineConfig c;
        c.gameport.sticks = 0;
        return c;
    }
};

TEST_F(NoSticks, CalibrationFindsNoneAndAxesTimeOut) {
    ASSERT_EQ(TWLinit(0, 0), 0);
    EXPECT_EQ(TWLjoydetected(0), 0);
    EXPECT_EQ(TWLjoydetected(1), 0);
    EXPECT_EQ(TWLjoydetected(2), 0);
    // Sampling turns interrupts off, so they must come back on even when every axis runs into its
    // time limit.
    EXPECT_EQ(machine->interrupts_enabled(), true);
    // The steps store the count of every read with the bit still 1.
    EXPECT_EQ(st().joy_centre_x[0], int16_t(65534));
    // As a signed 16-bit value 65534 is -2, hence the cast on the expected side.
    EXPECT_EQ(st().joy_centre_y[1], int16_t(65534));
    // No button of a missing stick reads as pressed.
    TWLpolljoy(2);
    for (int16_t b = 0; b < 4; ++b) EXPECT_EQ(TWLjoyfire(2, b), 0);
}

TEST_F(Input, CalibrationFindsBothSticksAtRest) {
    ASSERT_EQ(TWLinit(0, 0), 0);
    EXPECT_EQ(TWLjoydetected(0), -1);
    EXPECT_EQ(TWLjoydetected(1), -1);
    EXPECT_EQ(TWLjoydetected(2), -1);
    // Counts are port reads: the one-shot's length less the read that saw it end.
    EXPECT_EQ(st().joy_centre_x[0], pc::GamePort::kCentreCount - 1);
    TWLpolljoy(0);
    for (int16_t d = 0; d < 4; ++d) EXPECT_EQ(TWLjoymove(0, d), 0) << "direction " << d;
}

TEST_F(Input, SamplingRunsWithInterruptsOff) {
    ASSERT_EQ(TWLinit(0, 0), 0);
    // The far corner gives the longest one-shots, so the counting takes the most port reads and an
    // early interrupt would stand out clearly.
    machine->gameport().set_position(0, 32767, 32767);
    uint64_t at = 0;
    // Stands in for the keyboard handler and notes how many bus accesses had passed when the
    // interrupt ran. It takes the byte from port 60h and ends the interrupt at port 20h, as a real
    // handler must.
    machine->register_code({0x3000, 0}, [&](pc::Regs&) {
        at = machine->bus_accesses();
        machine->in(0x60);
        machine->out(0x20, 0x20);
    });
    mem().set_vector(9, {0x3000, 0});
    const uint64_t start = machine->bus_accesses();
    machine->keyboard().send(0x1E);  // would interrupt at the next port access
    TWLpolljoy(0);
    EXPECT_GT(at - start, uint64_t(pc::GamePort::kMaxCount)) << "the key came only after the counting";
    EXPECT_TRUE(machine->interrupts_enabled());
}

TEST_F(Input, DirectionAndButtonRules) {
    ASSERT_EQ(TWLinit(0, 0), 0);
    twl::State& s = st();
    // The cases are built around the calibrated centre, because directions are judged relative to
    // it and not to a fixed count.
    const int16_t cx = s.joy_centre_x[0], cy = s.joy_centre_y[0];
    struct Case {
        const char* what;
        int16_t dead_zone, x, y;
        int16_t stick, direction, expected;
    } cases[] = {
        {"at rest, up", 40, cx, cy, 0, 0, 0},
        {"dead zone 0: up at the centre", 0, cx, cy, 0, 0, -1},
        {"dead zone 0: down at the centre", 0, cx, cy, 0, 1, -1},
        {"dead zone 0: left at the centre", 0, cx, cy, 0, 2, -1},
        {"dead zone 0: right at the centre", 0, cx, cy, 0, 3, -1},
        {"y = centre - 40 is up", 40, cx, int16_t(cy - 40), 0, 0, -1},
        {"y = centre - 39 is not", 40, cx, int16_t(cy - 39), 0, 0, 0},
        {"y = centre + 40 is down", 40, cx, int16_t(cy + 40), 0, 1, -1},
        {"x = centre - 40 is left", 40, int16_t(cx - 40), cy, 0, 2, -1},
        {"x = centre + 40 is right", 40, int16_t(cx + 40), cy, 0, 3, -1},
        {"direction 7 is right", 40, int16_t(cx + 40), cy, 0, 7, -1},
        {"direction -1 is right", 40, int16_t(cx + 39), cy, 0, -1, 0},
        {"stick 2 is stick 0", 40, int16_t(cx + 40), cy, 2, 3, -1},
        {"stick 3 is no stick", 0, cx, cy, 3, 0, 0},
        {"stick -1 is no stick", 0, cx, cy, -1, 0, 0},
    };
    for (const Case& c : cases) {
        TWLsetjoysens(c.dead_zone);
        // Writing the stored sample directly gives exact counts; TWLjoymove judges that sample and
        // does not read the port. The limits are inclusive, so with dead zone 0 a stick at its
        // centre counts as up, down, left and right at once.
        s.joy_x[0] = c.x, s.joy_y[0] = c.y;
        EXPECT_EQ(TWLjoymove(c.stick, c.direction), c.expected) << c.what;
    }
    // Buttons: which state each (stick, button) reads.
    struct Fire {
        // The state index is the stick plus twice the button. Stick 2 joins both sticks, so its
        // buttons 0 to 3 read states 0, 2, 1 and 3. Button numbers out of range read as the last
        // one: 9 on stick 0 gives state 2, and 99 on stick 2 gives state 3.
        int16_t stick, button;
        int index;  // of the button states, -1 none
    } fires[] = {
        {0, 0, 0}, {0, 1, 2}, {0, 9, 2}, {1, 0, 1}, {1, 1, 3}, {1, -3, 3},
        {2, 0, 0}, {2, 1, 2}, {2, 2, 1}, {2, 3, 3}, {2, 99, 3}, {3, 0, -1}, {-2, 1, -1},
    };
    for (const Fire& f : fires)
        for (int held = 0; held < 4; ++held) {
            // Exactly one state is held at a time, so reading a wrong index fails both where it
            // should be true and where it should not. An index of -1 matches no held state and
            // expects 0 throughout.
            for (int i = 0; i < 4; ++i) s.joy_buttons[i] = uint8_t(i == held);
            EXPECT_EQ(TWLjoyfire(f.stick, f.button), f.index == held ? -1 : 0) << f.stick << "," << f.button << " held " << held;
        }
}

TEST_F(Input, PollReadsTheSticksAndButtonsActiveLow) {
    ASSERT_EQ(TWLinit(0, 0), 0);
    pc::GamePort& port = machine->gameport();
    port.set_position(0, 32767, -32768);
    port.set_button(1, 1, true);
    TWLpolljoy(0);
    EXPECT_EQ(TWLjoymove(0, 3), -1);
    EXPECT_EQ(TWLjoymove(0, 0), -1);
    EXPECT_EQ(TWLjoymove(0, 2), 0);
    EXPECT_EQ(TWLjoyfire(1, 1), 0) << "stick 1 was not polled";
    TWLpolljoy(2);
    EXPECT_EQ(TWLjoyfire(2, 3), -1) << "stick 1's second button through stick 2";
    port.set_button(1, 1, false);
    EXPECT_EQ(TWLjoyfire(2, 3), -1) << "still true until the next poll";
    TWLpolljoy(1);
    EXPECT_EQ(TWLjoyfire(1, 1), 0);
    EXPECT_EQ(st().joy_x[1], pc::GamePort::kCentreCount - 1);
    TWLpolljoy(5);  // no such stick: no port access at all
    const uint64_t reads = machine->bus_accesses();
    TWLpolljoy(-1);
    EXPECT_EQ(machine->bus_accesses(), reads);
}

// ---- Mouse ----

struct Mouse : Input {
    void SetUp() override {
        // A failed assertion here is fatal, and GoogleTest then does not run the test body.
        ASSERT_EQ(TWLinit(0, 0), 0);
        TWLinitvga();
    }
    pc::Mouse& driver() { return machine->mouse(); }
};

TEST_F(Mouse, TheHandlerStoresWhatTheDriverReports) {
    EXPECT_EQ(TWLmousedetected(), -1);
    EXPECT_EQ(TWLmousex(), 0) << "0 until the first event";
    // The driver counts two units for each pixel across and one down. The stored x is halved and
    // rounded down, so 639 gives 319 and 1 gives 0.
    driver().move_to(639, 199);
    settle();
    EXPECT_EQ(TWLmousex(), 319);
    EXPECT_EQ(TWLmousey(), 199);
    driver().move_to(1, 0);
    driver().press(pc::Mouse::kLeft);
    settle();
    EXPECT_EQ(TWLmousex(), 0);
    EXPECT_EQ(TWLmouselb(), -1);
    EXPECT_EQ(TWLmouserb(), 0);
    driver().press(pc::Mouse::kRight);
    driver().release(pc::Mouse::kLeft);
    settle();
    EXPECT_EQ(TWLmouselb(), 0);
    EXPECT_EQ(TWLmouserb(), -1);
}

TEST_F(Mouse, RangesPositionAndSpeedGoToTheDriverInItsUnits) {
    TWLmouserange(0, 0, 319, 199);
    driver().move(5000, 5000);
    settle();
    EXPECT_EQ(driver().x(), 638) << "the horizontal range is 0..638";
    EXPECT_EQ(TWLmousex(), 319);
    // The pointer stood at 638, 199, outside the new box. Setting the range pulls it in at once,
    // without a movement: 269 pixels are 538 driver units.
    TWLmouserange(50, 50, 269, 150);
    EXPECT_EQ(driver().x(), 538);
    EXPECT_EQ(driver().y(), 150);
    driver().move(-5000, -5000);
    settle();
    EXPECT_EQ(TWLmousex(), 50);
    EXPECT_EQ(TWLmousey(), 50);
    TWLsetmousepos(100, 100);
    EXPECT_EQ(driver().x(), 200);
    EXPECT_EQ(TWLmousex(), 50) << "the stored place changes at the next event";
    // Speed 16, 16 is the driver's 8 and 16: 8 mickeys move 4 pixels across, 16 move 8 down.
    TWLsetmousespeed(16, 16);
    driver().move(8, 16);
    settle();
    EXPECT_EQ(TWLmousex(), 104);
    EXPECT_EQ(TWLmousey(), 108);
    // The driver gets 16 and 8. Across, 8 mickeys are 4 units, so 208 becomes 212, which is pixel
    // 106; down, 8 mickeys are 8 lines, so 108 becomes 116.
    TWLsetmousespeed(32, 8);  // twice as slow across, twice as fast down
    driver().move(8, 8);
    settle();
    EXPECT_EQ(TWLmousex(), 106);
    EXPECT_EQ(TWLmousey(), 116);
}

// The 16x16 square under the pointer at its place.
std::vector<uint8_t> under_pointer(pc::Machine& m, int x, int y) {
    // Read from video memory, so a visible pointer is included. Row r, column c lands at index 16
    // * r + c. Nothing is clipped, so the square must lie wholly on the screen.
    std::vector<uint8_t> px;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) px.push_back(*m.memory().at(pc::kVgaSeg, uint16_t(320 * (y + r) + x + c)));
    return px;
}

TEST_F(Mouse, ShowAndHideNeverNestAndThePointerLeavesThePictureAsItWas) {
    TWLboxf(0, 0, 0, 319, 199, 7);
    TWLsetmousepos(100, 60);
    const std::vector<uint8_t> before = under_pointer(*machine, 100, 60);
    TWLmouseshow();
    TWLmouseshow();
    EXPECT_TRUE(driver().pointer_visible());
    const std::vector<uint8_t> shown = under_pointer(*machine, 100, 60);
    EXPECT_EQ(shown[0], 0) << "the arrow's tip: screen mask 0, pointer mask 0";
    EXPECT_EQ(shown[16 + 1], 0xFF) << "row 1, column 1: cleared and inverted";
    EXPECT_EQ(shown[15], 7) << "row 0, column 15 shows the screen";
    TWLmouserange(0, 0, 319, 199);  // hides and shows around its calls
    EXPECT_TRUE(driver().pointer_visible());
    // One hide must undo two shows. The driver itself keeps a counter, so passing both shows on to
    // it would leave the pointer visible here.
    TWLmousehide();
    EXPECT_FALSE(driver().pointer_visible());
    EXPECT_EQ(under_pointer(*machine, 100, 60), before);
    TWLmouserange(0, 0, 319, 199);
    TWLresetmouse();
    EXPECT_FALSE(driver().pointer_visible()) << "range and reset leave a hidden pointer hidden";
    TWLmouseshow();
    EXPECT_TRUE(driver().pointer_visible()) << "one show is enough after them";
    TWLmousehide();
}

TEST_F(Mouse, ShapeFromACallersImageAndBackToTheArrow) {
    uint8_t block[64];
    // Each mask is 16 words, one per row. A pixel is first ANDed with the screen mask and then
    // XORed with the pointer mask, so 0 followed by all ones gives FFh whatever was beneath.
    for (int i = 0; i < 32; ++i) block[i] = 0x00;        // screen mask: clear all
    for (int i = 32; i < 64; ++i) block[i] = 0xFF;       // pointer mask: invert all
    TWLboxf(0, 0, 0, 319, 199, 0x0F);
    TWLsetmousepos(10, 10);
    TWLsetmouseshape(0, 0, block);
    TWLmouseshow();
    for (uint8_t v : under_pointer(*machine, 10, 10)) ASSERT_EQ(v, 0xFF);
    TWLsetmouseshape(0, 0, std::string_view(reinterpret_cast<const char*>(block), 63));  // too short: kept
    for (uint8_t v : under_pointer(*machine, 10, 10)) ASSERT_EQ(v, 0xFF);
    TWLresetmouse();
    EXPECT_EQ(under_pointer(*machine, 10, 10)[15], 0x0F) << "the arrow leaves column 15 alone";
    TWLmousehide();
    for (uint8_t v : under_pointer(*machine, 10, 10)) ASSERT_EQ(v, 0x0F);
}

TEST_F(Mouse, PixelsDrawnUnderThePointerStayWhenItGoes) {
    TWLsetmousepos(100, 100);
    TWLmouseshow();
    // Hiding must not put back the background saved when the pointer was shown, or the old pixels
    // would cover this box.
    TWLboxf(0, 100, 100, 103, 103, 42);  // the program draws where the pointer is
    TWLmousehide();
    for (int y = 100; y <= 103; ++y)
        for (int x = 100; x <= 103; ++x) ASSERT_EQ(*mem().at(pc::kVgaSeg, uint16_t(320 * y + x)), 42);
}

TEST_F(Mouse, CloseStopsTheEvents) {
    TWLclose();
    // Counted after the close, so events handled before it do not matter. Settling after the move
    // gives a handler that was still attached its chance to run.
    const unsigned calls = driver().handler_calls();
    driver().move(10, 10);
    settle();
    EXPECT_EQ(driver().handler_calls(), calls);
}

struct NoMouse : Input {
    NoMouse() : Input(config()) {}
    static pc::MachineConfig config() {
        pc::MachineConfig c;
        c.mouse.installed = false;
        return c;
    }
};

TEST_F(NoMouse, RoutinesDoNothingWithoutADriver) {
    // Set before TWLinit, which must therefore notice the null vector by itself; an INT 33h
    // through it would jump to 0000:0000.
    mem().set_vector(0x33, {0, 0});  // not even an IRET behind the vector
    ASSERT_EQ(TWLinit(0, 0), 0);
    TWLinitvga();
    EXPECT_EQ(TWLmousedetected(), 0);
    TWLmouseshow();
    TWLmouserange(0, 0, 10, 10);
    TWLsetmousepos(5, 5);
    TWLsetmousespeed(1, 1);
    TWLresetmouse();
    // The earlier show must not be recorded when there is no driver to carry it out.
    EXPECT_EQ(st().pointer_shown, 0);
    EXPECT_EQ(TWLmousex(), 0);
    EXPECT_EQ(TWLmouselb(), 0);
    TWLclose();
}

}  // namespace
