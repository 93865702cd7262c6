// The machine view in the window, on virtual time under a virtual X server
// (see under_xvfb.sh): F9, Space and N as the window receives them open the
// view, pause the demo, step it and let it go, and the demo shows the same
// frames as a headless run that nobody looked at.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <tarnwell/program.hpp>

#include "demo/startup.h"
#include "host/headless/headless.h"
#include "host/sdl/window.h"
#include "pc/machine.h"

namespace {

const std::string kData = TWL_BINARY_DIR "/data";
const std::string kWalk = "430 tap Enter; 460 tap Enter; 560 tap Enter; 620 tap Enter; 900 tap Esc; 1000 quit";

// The window shows every frame; a headless front end beside it keeps their hashes.
struct Tee : pc::FrontEnd {
    host::SdlFrontEnd& window;
    host::HeadlessFrontEnd screen{kWalk, {.hash = host::FrameHash::word}};
    std::atomic<uint64_t> frames{0};
    explicit Tee(host::SdlFrontEnd& w) : window(w) {}
    void present(const pc::Frame& f) override {
        screen.present(f);
        ++frames;
        window.present(f);
    }
    void pump(pc::Machine& m) override {
        screen.pump(m);
        window.pump(m);
    }
};

void run(pc::FrontEnd& fe) {
    pc::MachineConfig cfg;
    cfg.disk.drives = {pc::DriveConfig{'C', kData}};
    pc::Machine machine(cfg);
    machine.set_front_end(&fe);
    twl::Program program(machine);
    try {
        twl_demo::program();
    } catch (const pc::PowerOff&) {
    }
}

void push_key(SDL_Scancode code, bool down) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.scancode = code;
    SDL_PushEvent(&ev);
}

TEST(WindowView, PausedAndSteppedTheDemoShowsTheSameFrames) {
    host::HeadlessFrontEnd plain(kWalk, {.hash = host::FrameHash::word});
    run(plain);
    ASSERT_EQ(plain.hashes().size(), 1001u);

    host::SdlFrontEnd window({.title = "window view"});
    Tee tee(window);
    // The person at the window: the view, a pause, three steps, on, a pause,
    // on, the view closed; each key once the demo has shown 30 frames more
    // (some polls of the window's events in between, however fast the host)
    // or has stood still for 100 ms (held, waiting for the next key).
    std::atomic<bool> done{false};
    std::thread person([&] {
        for (SDL_Scancode k : {SDL_SCANCODE_F9, SDL_SCANCODE_SPACE, SDL_SCANCODE_N, SDL_SCANCODE_N, SDL_SCANCODE_N,
                               SDL_SCANCODE_SPACE, SDL_SCANCODE_SPACE, SDL_SCANCODE_SPACE, SDL_SCANCODE_F9}) {
            const uint64_t from = tee.frames;
            uint64_t seen = from;
            auto still_since = std::chrono::steady_clock::now();
            while (!done && tee.frames < from + 30) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (tee.frames != seen) seen = tee.frames, still_since = std::chrono::steady_clock::now();
                else if (std::chrono::steady_clock::now() - still_since > std::chrono::milliseconds(100)) break;
            }
            if (done) return;
            push_key(k, true);
            push_key(k, false);
        }
    });
    run(tee);
    done = true;
    person.join();
    EXPECT_EQ(tee.screen.hashes(), plain.hashes());
    // Held at least once, unless the demo was through before the last key came.
    if (!window.view().open()) EXPECT_GE(window.retraces_held(), 1u);
}

}  // namespace
