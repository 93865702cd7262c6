// The browser front end: shows the machine's screen on the page's canvas at
// each retrace and turns the page's key events into scan-code bytes.
//
//   pc::Machine machine(cfg);                  // cfg.virtual_time = false
//   host::WebFrontEnd page("My game");        // the page's title
//   machine.set_front_end(&page);
//   program();                                 // waits yield to the browser
//
// Keys of the page itself (not passed to the machine): F11 toggles
// fullscreen, F12 saves a PNG screenshot of the frame shown as a download.
// A click on the screen locks the pointer to it and the mouse's motion goes
// to the machine's mouse in mickeys (Esc, the browser's own key, lets it
// go, and that Esc does not reach the machine); gamepads drive the two sticks. The sound card's blocks play through
// Web Audio once the page has had a key or a click (the browser's rule).
// F9 shows the machine view on the canvas in place of the picture
// (host/view_control.h): Space pauses at a retrace and resumes, N steps one
// frame, a click opens a layer and Esc closes it.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/frame_image.h"
#include "host/keys.h"
#include "host/view_control.h"
#include "pc/frontend.h"

namespace host {

class WebFrontEnd final : public pc::FrontEnd {
public:
    explicit WebFrontEnd(const std::string& title = "");
    ~WebFrontEnd() override;
    WebFrontEnd(const WebFrontEnd&) = delete;
    WebFrontEnd& operator=(const WebFrontEnd&) = delete;

    void present(const pc::Frame& frame) override;
    void pump(pc::Machine& machine) override;
    void audio(const pc::AudioBlock& block) override;

    // Called by the page's key handlers: a key went down or up.
    void key_event(const std::string& code, bool down);
    // The page lost the focus: every key it holds goes up.
    void release_keys();
    // Called by the page's mouse handlers: the motion, and where on the
    // canvas (in its CSS pixels) the pointer is.
    void mouse_event(int type, int dx, int dy, int button, int x, int y);
    void pointer_lock_changed(bool locked);

private:
    struct KeyEvent {
        Key key;
        bool down;
    };
    void screenshot();
    // A picture onto the canvas, which takes its size.
    void show(const uint32_t* rgb, int width, int height);
    void show_view();
    // The view's own keys; false for a key that is not one of them.
    bool view_key(const std::string& code, bool down);
    void poll_gamepads(pc::Machine& machine);
    void flush_audio();
    struct MouseEvent {
        int type, dx, dy, button;
    };

    std::deque<KeyEvent> keys_;
    std::vector<Key> held_;       // keys down and not yet up
    std::deque<MouseEvent> mouse_;
    bool locked_ = false;
    bool release_mouse_ = false;  // the lock went: let go of the buttons
    double unlocked_ms_ = -1e9;   // when the lock last went
    bool escape_held_back_ = false;  // an Esc press that let the lock go, until its release
    int pads_seen_ = 0;           // gamepads driving sticks at the last poll
    std::vector<uint8_t> sound_;  // card bytes not yet handed to the page
    pc::Nanos sound_period_{0};
    uint8_t sound_volume_ = 0xFF;
    std::vector<uint32_t> rgb_;   // the last frame as shown
    std::vector<uint8_t> rgba_;   // the same as canvas bytes
    int width_ = 0, height_ = 0;
    double last_yield_ms_ = 0;
    unsigned screenshots_ = 0;
    ViewControl control_;
    pc::Machine* machine_ = nullptr;  // the machine pumping this front end
};

}  // namespace host
