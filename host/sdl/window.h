// The window front end: shows the machine's screen in an SDL2 window at each
// retrace, turns host key events into the keyboard's scan-code bytes and
// plays what the sound card played.
//
//   pc::Machine machine(cfg);                  // cfg.virtual_time = false
//   host::SdlFrontEnd window({.title = "TWLDEMO2"});
//   machine.set_front_end(&window);
//   try { program(); } catch (const pc::PowerOff&) {}   // the window was closed
//
// Keys of the window itself (not passed to the machine): F11 or Alt+Enter
// toggles fullscreen, F12 writes a PNG screenshot of the frame shown, F9
// opens and closes the machine view over the picture (host/view_control.h):
// there Space pauses at a retrace and resumes, N steps one frame, a click
// opens a layer and Esc closes it.
//
// A click in the window captures the mouse for the machine's mouse (its
// motion goes to the driver in mickeys); Ctrl+F10 or leaving the window
// releases it. Game controllers and joysticks, plugged in before or while the
// program runs, drive the game port's sticks 0 and 1 in the order they come;
// a stick whose controller is unplugged goes back to rest.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "host/frame_image.h"
#include "host/script_writer.h"
#include "host/sdl/audio.h"
#include "host/view_control.h"
#include "pc/frontend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_GameController;
struct _SDL_Joystick;
union SDL_Event;

namespace host {

struct WindowOptions {
    std::string title = "TWLDEMO2";
    // Show 320x200 on a 4:3 area as a VGA monitor does (pixels 1.2 times
    // as tall as wide); false: square pixels.
    bool aspect_4_3 = true;
    bool fullscreen = false;
    std::string screenshot_dir = ".";
    // Where to write what the person does (keys, mouse, sticks) as a
    // headless script, and a quit when the window is closed; none when null.
    ScriptWriter* record_script = nullptr;
};

class SdlFrontEnd final : public pc::FrontEnd {
public:
    using Options = WindowOptions;

    // Opens the window; throws std::runtime_error when SDL cannot.
    explicit SdlFrontEnd(Options options = {});
    ~SdlFrontEnd() override;
    SdlFrontEnd(const SdlFrontEnd&) = delete;
    SdlFrontEnd& operator=(const SdlFrontEnd&) = delete;

    void present(const pc::Frame& frame) override;
    void pump(pc::Machine& machine) override;
    void audio(const pc::AudioBlock& block) override { sound_.play(block); }
    const SdlAudio& sound() const { return sound_; }
    SdlAudio& sound() { return sound_; }
    // The machine view's state, and how many retraces the program was held at.
    const ViewControl& view() const { return control_; }
    uint64_t retraces_held() const { return retraces_held_; }

    // The program has ended: the window keeps the last frame until it is
    // closed or a key is pressed, which switches the machine off.
    void program_ended();

    // The two halves of present(): DAC conversion to 32 bits and texture
    // upload, then the scaled copy into the window.
    void upload(const pc::Frame& frame);
    void draw();
    // The machine view's picture into its texture, and into the window.
    void draw_view();
    // Writes the last frame shown as a PNG in the screenshot folder; returns
    // its path, or "" on failure.
    std::string screenshot();

private:
    void open();   // the window, its renderer and textures
    void close();  // all of it, and the SDL video subsystem
    bool already_shown(const pc::Frame& frame) const;
    void handle_key(pc::Machine& machine, int scancode, bool down, bool repeat, uint16_t mods);
    // The view's own keys; false for a key that is not one of them.
    bool view_key(pc::Machine& machine, int scancode, bool down, bool repeat);
    void toggle_view(pc::Machine& machine);
    // Where the view is drawn in the window's output, and a window point in view pixels.
    ScreenRect view_rect() const;
    void to_view(int window_x, int window_y, int& x, int& y) const;
    // The host's events, handed to the machine, the view or the window.
    void poll_events(pc::Machine& machine);
    // Passes a key down to the machine, and records it when asked to.
    void send_key(pc::Machine& machine, int scancode, bool down);
    void closed(pc::Machine& machine);
    void release_held(pc::Machine& machine);
    void toggle_fullscreen();
    // Fullscreen without a window manager: the window itself made borderless
    // and as large as the desktop, and back.
    void toggle_own_fullscreen();
    void set_title();
    // The mouse: captured for the machine or not.
    void capture_mouse(pc::Machine& machine, bool on);
    void handle_mouse(pc::Machine& machine, const SDL_Event& ev);
    // Controllers and joysticks on the two sticks.
    void plug_in(pc::Machine& machine, int device_index);
    void unplug(pc::Machine& machine, int instance_id);
    void handle_stick(pc::Machine& machine, const SDL_Event& ev);
    // The game port's sticks set, and recorded when asked to.
    void stick_position(pc::Machine& machine, int stick, int x, int y);
    void stick_button(pc::Machine& machine, int stick, int button, bool down);
    void rest_stick(pc::Machine& machine, int stick);
    int stick_of(int instance_id) const;

    Options options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* graphics_ = nullptr;  // 320x200
    SDL_Texture* text_ = nullptr;      // 640x400
    SDL_Texture* view_ = nullptr;      // the machine view, made when first opened
    ViewControl control_;
    uint64_t retraces_held_ = 0;
    pc::Machine* machine_ = nullptr;   // the machine pumping this front end
    int size_before_view_[2] = {0, 0}; // the window's size when the view opened
    int place_before_view_[2] = {0, 0}; // and its place
    bool have_frame_ = false;
    FrameCopy shown_;                  // the frame last uploaded
    std::unordered_set<int> held_;     // host scan codes passed down and not yet up
    bool close_on_key_ = false;
    bool own_fullscreen_ = false;
    struct {
        int x = 0, y = 0, w = 0, h = 0;
    } windowed_;                       // where the window was before fullscreen
    uint64_t last_frame_ = 0;          // the number of the last frame handed over
    bool mouse_captured_ = false;
    struct Stick {
        _SDL_GameController* controller = nullptr;  // or, for a plain joystick:
        _SDL_Joystick* joystick = nullptr;
        int instance = -1;                          // -1: no host device on this stick
        int x = 0, y = 0;                           // analogue axes, -32768..32767
        int pad_x = 0, pad_y = 0;                   // d-pad or hat: -1, 0, 1
    };
    Stick sticks_[2];
    std::chrono::steady_clock::time_point next_poll_{};
    SdlAudio sound_;
};

}  // namespace host
