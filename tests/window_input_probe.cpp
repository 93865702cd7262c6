// The window's input under a virtual X server, from inside one program: keys
// held and let go with xdotool reach TWLkey, mouse motion after a capturing
// click reaches TWLmousex, and an SDL virtual joystick plugged in and out
// while the joystick scene runs moves its box and then lets it rest.
//
//   window_input_probe        (DISPLAY set; prints what failed, exit 1)
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "demo/scene_joystick.h"
#include "host/sdl/window.h"
#include "pc/machine.h"

namespace {

using Clock = std::chrono::steady_clock;
int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    if (!ok) ++failures;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Lets the machine run until `done` or five seconds have passed.
bool wait_for(pc::Machine& m, const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        m.idle();
    }
    return true;
}

// Left edge of the joystick scene's box (its outline in colour 230), -1 if none.
int box_x(pc::Machine& m) {
    const uint8_t* s = m.memory().at(pc::kVgaSeg, 0);
    for (int x = 0; x < 320; ++x)
        for (int y = 0; y < 200; ++y)
            if (s[320 * y + x] == 230) return x;
    return -1;
}

// Runs the scene while plugging a virtual stick in, pushing it right and
// plugging it out again; the front end's pump is where that happens.
class StickPlayer final : public pc::FrontEnd {
public:
    explicit StickPlayer(host::SdlFrontEnd& w) : window(w) {}
    void present(const pc::Frame& f) override { window.present(f), ++frames; }
    void pump(pc::Machine& m) override {
        window.pump(m);
        if (frames == 10 && device < 0) {
            SDL_VirtualJoystickDesc desc;
            SDL_zero(desc);
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            device = SDL_JoystickAttachVirtualEx(&desc);
            stick = SDL_JoystickOpen(device);
        } else if (frames == 20 && stick) {
            start_x = box_x(m);
            SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
        } else if (frames == 50 && stick) {
            pushed_x = box_x(m);
            SDL_JoystickClose(stick);
            stick = nullptr;
            SDL_JoystickDetachVirtual(device);
        } else if (frames == 60) {
            unplugged_x = box_x(m);
        } else if (frames == 80) {
            rest_x = box_x(m);
            m.keyboard().press(0x39);  // Space ends the scene
            m.keyboard().release(0x39);
        } else if (frames > 400) {
            m.power_off();
        }
    }
    host::SdlFrontEnd& window;
    uint64_t frames = 0;
    int device = -1;
    SDL_Joystick* stick = nullptr;
    int start_x = -1, pushed_x = -1, unplugged_x = -1, rest_x = -1;
};

}  // namespace

int main() {
    pc::MachineConfig cfg;
    cfg.virtual_time = false;
    pc::Machine machine(cfg);
    host::SdlFrontEnd window({.title = "TWL input probe", .aspect_4_3 = false});
    machine.set_front_end(&window);
    twl::Program program(machine);
    try {
        if (TWLinit(4, 0) != 0 || !TWLmousedetected()) return std::puts("FAIL: start"), 1;
        TWLinitvga();
        const auto shown = Clock::now() + std::chrono::milliseconds(300);
        wait_for(machine, [&] { return Clock::now() > shown; });
        if (!run("xdotool search --sync --name '^TWL input probe' windowfocus --sync"))
            return std::puts("FAIL: cannot focus the window"), 1;

        TWLinstallkeyboard();
        run("xdotool keydown a keydown Left");
        check(wait_for(machine, [] { return TWLkey(0x1E) && TWLkey(0x4B); }), "A and Left held reach TWLkey");
        run("xdotool keyup a");
        check(wait_for(machine, [] { return !TWLkey(0x1E) && TWLkey(0x4B); }), "A let go while Left stays held");
        run("xdotool keyup Left");
        check(wait_for(machine, [] { return !TWLkey(0x4B); }), "Left let go");
        TWLremovekeyboard();

        run("xdotool search --name '^TWL input probe' mousemove --window %1 50 50 click 1");
        const auto captured = Clock::now() + std::chrono::milliseconds(300);
        wait_for(machine, [&] { return Clock::now() > captured; });
        const int16_t before = TWLmousex();
        run("xdotool mousemove_relative -- 60 0");
        check(wait_for(machine, [&] { return TWLmousex() > before; }), "motion of the captured mouse moves TWLmousex");
        run("xdotool key ctrl+F10");

        StickPlayer player(window);
        machine.set_front_end(&player);
        twl_demo::scene_joystick();
        machine.set_front_end(&window);
        std::printf("box x: %d at rest, %d pushed, %d unplugged, %d later\n", player.start_x, player.pushed_x,
                    player.unplugged_x, player.rest_x);
        check(player.start_x == 100, "the joystick scene's box starts at x 100");
        check(player.pushed_x > player.start_x, "a virtual stick plugged in and pushed right moves the box right");
        check(player.unplugged_x >= 0 && player.rest_x == player.unplugged_x, "unplugged, the stick rests and the box stops");
        TWLclose();
    } catch (const pc::PowerOff&) {
        return std::puts("FAIL: switched off"), 1;
    }
    return failures ? 1 : 0;
}
