// A window whose audio device cannot be opened: the program still has its
// card, which plays, interrupts and ends its sounds on time; the front end
// only drops what it cannot play. Run on an X display (see under_xvfb.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "host/sdl/window.h"
#include "pc/machine.h"
#include "session.h"

namespace {

TEST(WindowWithoutAudio, TheProgramHasItsCardAllTheSame) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    twl_testing::TempDir dir;
    dir.write("BLIP.RAW", std::string(2000, char(0xC0)));
    host::SdlFrontEnd window({.title = "window without audio"});
    twl_testing::Session session(twl_testing::on_drives(dir.path, {}, twl_testing::real_time()));
    pc::Machine& machine = session.machine;
    machine.set_front_end(&window);
    ASSERT_EQ(TWLinit(0, 1), 0);
    ASSERT_EQ(TWLinstallsound(4, 0x220, 7, 1), 0);
    ASSERT_EQ(TWLloadrawsound(1, "BLIP.RAW", 0, 0, 2000), 0);
    TWLplaysound(1, 1, 0);
    EXPECT_TRUE(TWLvoicebusy(1));
    // 2,000 samples at 10,989 Hz: about 0.18 s and a block or two of the
    // mixer's; up to 10 s for a busy host.
    for (int frames = 0; TWLvoicebusy(1) && frames < 700; ++frames) TWLwait(1);
    EXPECT_FALSE(TWLvoicebusy(1)) << "the sound ended";
    EXPECT_GE(machine.sound_blaster().samples_played(), 2000u);
    EXPECT_GT(machine.sound_blaster().interrupts_raised(), 7u);
    EXPECT_FALSE(window.sound().active()) << "no device";
    EXPECT_EQ(window.sound().figures().pulled, 0u);
    TWLclose();
}

}  // namespace
