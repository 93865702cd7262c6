// Key and mouse-button presses from the library's handlers: taps between two
// frames, releases, repeats, the long sequences, and a full queue.
#include <gtest/gtest.h>

#include <tarnwell/kit/presses.hpp>

#include <vector>

#include "fixture.h"
#include "host/headless/headless.h"

namespace {

using twl::Press;
using Device = Press::Device;

// Inside the tests the plain name Presses means this fixture, so the library's class has to be
// written twl::Presses throughout.
struct Presses : MachineTest {
    // Runs `frames` frames of a game loop reading its input once a frame,
    // with the keyboard handler installed and `script` as the input.
    template <typename Frame>
    void play(const char* script, int frames, Frame frame) {
        host::HeadlessFrontEnd screen(script);
        machine->set_front_end(&screen);
        ASSERT_EQ(TWLinit(4, 0), 0);
        TWLinstallkeyboard();
        for (int i = 0; i < frames; ++i) {
            // The wait comes first, so frame(i) sees the input that arrived during the frame just
            // ended. At the VGA's roughly 70 frames a second, 20 frames last about 285 ms, and a
            // script's last event has to fall within the frames asked for.
            TWLwait(1);
            frame(i);
        }
        TWLclose();
        // The machine outlives the local screen, so its pointer is cleared before the screen is
        // destroyed.
        machine->set_front_end(nullptr);
    }
    // Takes the events out of the queue as it goes, so a second call returns just what has arrived
    // since. An empty queue gives an empty vector.
    std::vector<Press> all(twl::Presses& p) {
        std::vector<Press> out;
        while (std::optional<Press> e = p.next()) out.push_back(*e);
        return out;
    }
};

// A tap of 1 ms between two frames never shows in TWLkey at a frame, but is
// pressed, and released, once; the same for a mouse click.
TEST_F(Presses, ATapOfOneMillisecondBetweenTwoFramesIsSeenOnce) {
    // An optional, because the object is to be built on the first frame, after play() has set up
    // the library and its keyboard handler. Declared out here, it can still be read once play()
    // has returned.
    std::optional<twl::Presses> p;
    int held = 0, pressed = 0, released = 0, clicked = 0, unclicked = 0;
    std::vector<Press> events;
    play("105ms press A; 106ms release A; 150ms mouse-press left; 151ms mouse-release left;"
         "200ms press Up; 230ms release Up",
         20, [&](int i) {
             if (i == 0) p.emplace();
             held += TWLkey(0x1E) != 0;
             // Asking clears the flag, so adding up the answers of all frames counts a press once,
             // however many frames follow it.
             pressed += p->key_pressed(0x1E);
             released += p->key_released(0x1E);
             clicked += p->mouse_pressed(1);
             unclicked += p->mouse_released(1);
             // A loop that runs at most once: the drained events are appended, then e.clear() ends
             // it. Draining each frame keeps the order of arrival across frames.
             for (std::vector<Press> e = all(*p); !e.empty(); e.clear()) events.insert(events.end(), e.begin(), e.end());
         });
    EXPECT_EQ(held, 0) << "the tap lies between two frames";
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(unclicked, 1);
    // The fields are device, code, extended, down and repeat. Keys and mouse buttons share one
    // queue, so the click stands between the two keys as it did in time. Up has the code 0x48 with
    // the extended flag set.
    EXPECT_EQ(events, (std::vector<Press>{{Device::key, 0x1E, false, true, false},
                                          {Device::key, 0x1E, false, false, false},
                                          {Device::mouse, 1, false, true, false},
                                          {Device::mouse, 1, false, false, false},
                                          {Device::key, 0x48, true, true, false},
                                          {Device::key, 0x48, true, false, false}}));
}

TEST_F(Presses, KeysAsTheKeyboardSendsThem) {
    const Press a_down{Device::key, 0x1E, false, true, false}, a_up{Device::key, 0x1E, false, false, false};
    // `a_pressed` is what key_pressed must say about A after the run. It is false where the script
    // never touches A, which shows that other keys leave A's flag alone. Pause has no release
    // event, since the keyboard sends its whole sequence on the press.
    struct Case {
        const char* what;
        const char* script;
        std::vector<Press> events;
        bool a_pressed;
    } cases[] = {
        {"held 600 ms: two repeats, flagged", "100ms press A; 700ms release A",
         {a_down, {Device::key, 0x1E, false, true, true}, {Device::key, 0x1E, false, true, true}, a_up}, true},
        {"Print Screen without its fake Shift", "100ms press PrintScreen; 120ms release PrintScreen",
         {{Device::key, 0x37, true, true, false}, {Device::key, 0x37, true, false, false}}, false},
        {"Pause: one press", "100ms press Pause; 120ms release Pause; 130ms tap A",
         {{Device::key, 0x45, true, true, false}, a_down, a_up}, true},
        {"right Ctrl is extended, left Ctrl not", "100ms press RCtrl; 110ms press LCtrl; 120ms release RCtrl; 130ms release LCtrl",
         {{Device::key, 0x1D, true, true, false}, {Device::key, 0x1D, false, true, false},
          {Device::key, 0x1D, true, false, false}, {Device::key, 0x1D, false, false, false}},
         false},
    };
    for (const Case& c : cases) {
        rebuild({});
        std::optional<twl::Presses> p;
        // Nothing is read during the 70 frames. The events, four at most in a case, wait in the
        // queue until play() has closed the library.
        play(c.script, 70, [&](int i) {
            if (i == 0) p.emplace();
        });
        EXPECT_EQ(all(*p), c.events) << c.what;
        EXPECT_EQ(p->key_pressed(0x1E), c.a_pressed) << c.what;
        EXPECT_FALSE(p->key_pressed(0x1E)) << c.what << ": asked twice";
    }
}

// 100 keys typed at once make 200 events: the queue keeps the first 64 and
// counts the rest; the pressed flags lose nothing.
TEST_F(Presses, AFullQueueKeepsTheOldestAndCountsWhatItDropped) {
    // Like the tests above, this one builds the object on the first frame, but it leaves the queue
    // unread so that it overflows.
    std::optional<twl::Presses> p;
    // The z comes last, so its press and release are events 199 and 200, far beyond the 64 that
    // the queue keeps.
    const std::string script = "100ms type \"" + std::string(99, 'a') + "z\"";
    play(script.c_str(), 40, [&](int i) {
        if (i == 0) p.emplace();
    });
    EXPECT_EQ(p->waiting(), twl::Presses::kQueueSize);
    // 200 events less the 64 kept leaves 136. Reading the count resets it, so the next line
    // expects 0.
    EXPECT_EQ(p->dropped(), 200 - twl::Presses::kQueueSize);
    EXPECT_EQ(p->dropped(), 0u) << "counted once";
    const std::vector<Press> kept = all(*p);
    ASSERT_EQ(kept.size(), twl::Presses::kQueueSize);
    // Presses and releases alternate from the first event on, so an even index must be a press. A
    // gap among the kept events could break this pattern.
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].down, i % 2 == 0) << i;
    EXPECT_TRUE(p->key_pressed(0x2C)) << "the last tap, long after the queue filled";
    EXPECT_TRUE(p->key_released(0x2C));
    EXPECT_FALSE(p->next());
    // Scan codes have seven bits, so 128 is one past the last. Such a key, or a button 3, must
    // simply answer false.
    EXPECT_FALSE(p->key_pressed(128));
    EXPECT_FALSE(p->mouse_pressed(3));
}

}  // namespace
