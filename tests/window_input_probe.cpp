// The window's input under a virtual X server, from inside one program: keys
// held and let go with xdotool reach TWLkey, a key held gives the BIOS keys
// the same hold gives in a headless script, mouse motion after a capturing
// click reaches TWLmousex, and an SDL virtual joystick plugged in and out
// while the joystick scene runs moves its box and then lets it rest.
//
//   window_input_probe        (DISPLAY set; prints what failed, exit 1)
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <tarnwell/program.hpp>
#include <tarnwell/tarnwell.hpp>

#include "demo/scene_joystick.h"
#include "host/headless/headless.h"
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

// Lets the machine run until `done` or half a minute has passed (a generous
// limit: on a busy host the X server and the program may both be slow).
bool wait_for(pc::Machine& m, const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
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
// plugging it out again; the front end's pump is where that happens. Each
// step waits for what the one before it did to show, however slowly the
// host runs the program, and the box is still once the stick is out.
class StickPlayer final : public pc::FrontEnd {
public:
    explicit StickPlayer(host::SdlFrontEnd& w) : window(w) {}
    void present(const pc::Frame& f) override { window.present(f), ++frames; }
    void pump(pc::Machine& m) override {
        window.pump(m);
        if (frames < 10) return;
        const int x = box_x(m);
        if (device < 0) {
            SDL_VirtualJoystickDesc desc;
            SDL_zero(desc);
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            device = SDL_JoystickAttachVirtualEx(&desc);
            stick = SDL_JoystickOpen(device);
            step_at = frames;
        } else if (start_x < 0 && stick && frames >= step_at + 10) {
            start_x = x;
            SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
        } else if (start_x >= 0 && pushed_x < 0 && stick && x >= start_x + 10) {
            pushed_x = x;
            SDL_JoystickClose(stick);
            stick = nullptr;
            SDL_JoystickDetachVirtual(device);
            still_since = frames;
            rest_x = x;
        } else if (pushed_x >= 0 && rest_x >= 0) {
            if (x != rest_x) rest_x = x, still_since = frames;
            if (frames >= still_since + 30) end_scene(m);
        }
        if (frames > 3000) end_scene(m);
        if (frames > 6000) m.power_off();  // the scene did not take the key
    }
    void end_scene(pc::Machine& m) {
        if (ended) return;
        ended = true;
        m.keyboard().press(0x39);  // Space ends the scene
        m.keyboard().release(0x39);
    }
    host::SdlFrontEnd& window;
    uint64_t frames = 0, step_at = 0, still_since = 0;
    int device = -1;
    SDL_Joystick* stick = nullptr;
    int start_x = -1, pushed_x = -1, rest_x = -1;
    bool ended = false;
};

// Runs `m` on its virtual time up to `until`, taking every key the BIOS
// buffers; adds the time each was taken to `keys`.
void drain_until(pc::Machine& m, pc::Nanos until, std::vector<pc::Nanos>& keys) {
    while (m.clock().now() < until) {
        m.idle();
        for (; m.bios().key_peek(); m.bios().key_read()) keys.push_back(m.clock().now());
    }
}

constexpr pc::KeyCode kDown{0x50, true};
constexpr pc::Nanos kHold = std::chrono::seconds(2);

// Down held with xdotool in the window for 2 s of a machine on virtual time:
// the machine stands still while X delivers the press and the release (and,
// a second long, the host's own repeats, which must not reach it), so the
// hold lasts exactly 2 s of its time however busy the host is. The times
// of the BIOS keys it gave; none when X never delivered the press or the
// release.
std::vector<pc::Nanos> keys_held_in_window(host::SdlFrontEnd& window) {
    pc::MachineConfig cfg;
    cfg.virtual_time = true;
    pc::Machine m(cfg);
    m.set_front_end(&window);
    auto pump_until = [&](const std::function<bool()>& done, std::chrono::milliseconds at_least) {
        const auto start = Clock::now();
        while (Clock::now() < start + at_least || !done()) {
            if (Clock::now() > start + std::chrono::seconds(5)) return false;
            window.pump(m);
            SDL_Delay(5);
        }
        return true;
    };
    std::vector<pc::Nanos> keys;
    drain_until(m, std::chrono::milliseconds(100), keys);
    run("xdotool keydown Down");
    if (!pump_until([&] { return m.keyboard().held(kDown); }, std::chrono::milliseconds(1000))) return {};
    drain_until(m, m.clock().now() + kHold, keys);
    run("xdotool keyup Down");
    if (!pump_until([&] { return !m.keyboard().held(kDown); }, {})) return {};
    drain_until(m, m.clock().now() + std::chrono::seconds(1), keys);
    return keys;
}

// The keys a headless script gives, over `seconds` of virtual time.
std::vector<pc::Nanos> keys_of_script(const std::string& script, int seconds) {
    host::HeadlessFrontEnd screen(script);
    pc::Machine m;
    m.set_front_end(&screen);
    std::vector<pc::Nanos> keys;
    drain_until(m, std::chrono::seconds(seconds), keys);
    return keys;
}

// The lines of a recorded session that press or release Down.
std::string down_lines(const std::string& path) {
    std::ifstream in(path);
    std::string line, lines;
    while (std::getline(in, line))
        if (line.find("press Down") != line.npos || line.find("release Down") != line.npos) lines += line + "\n";
    return lines;
}

}  // namespace

int main() {
    pc::MachineConfig cfg;
    cfg.virtual_time = false;
    pc::Machine machine(cfg);
    const std::string recording =
        (std::filesystem::temp_directory_path() / ("twl_probe_" + std::to_string(getpid()) + ".txt")).string();
    host::ScriptWriter writer(recording);
    struct Remove {
        const std::string& path;
        ~Remove() { std::remove(path.c_str()); }
    } remove_recording{recording};
    host::SdlFrontEnd window({.title = "TWL input probe", .aspect_4_3 = false, .record_script = &writer});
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

        const std::vector<pc::Nanos> window_keys = keys_held_in_window(window);
        const std::vector<pc::Nanos> script_keys = keys_of_script("100ms press Down; 2100ms release Down", 4);
        const std::vector<pc::Nanos> replay_keys = keys_of_script(down_lines(recording), 10);
        const int script_count = int(script_keys.size());
        std::printf("Down held 2 s: %zu BIOS keys in the window, %zu in a headless script, %zu in the replay\n",
                    window_keys.size(), script_keys.size(), replay_keys.size());
        check(window_keys.size() == script_keys.size(), "a key held in the window gives the BIOS keys of the same hold in a script");
        bool same_times = window_keys.size() == replay_keys.size();
        for (size_t i = 0; same_times && i < window_keys.size(); ++i)
            same_times = std::chrono::abs(window_keys[i] - replay_keys[i]) < std::chrono::microseconds(10);
        check(same_times, "the recorded session replays the held key's repeats at their moments");
        check(script_count == 18, "2 s of a held key: the make and 17 repeats");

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
        std::printf("box x: %d at rest, %d pushed, %d once still\n", player.start_x, player.pushed_x, player.rest_x);
        check(player.start_x == 100, "the joystick scene's box starts at x 100");
        check(player.pushed_x > player.start_x, "a virtual stick plugged in and pushed right moves the box right");
        // Still for 30 frames, and short of the right edge (304) it would
        // have run to had the stick stayed pushed.
        check(player.ended && player.rest_x >= player.pushed_x && player.rest_x < 280,
              "unplugged, the stick rests and the box stops");
        TWLclose();
    } catch (const pc::PowerOff&) {
        return std::puts("FAIL: switched off"), 1;
    }
    return failures ? 1 : 0;
}
