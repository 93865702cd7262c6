#include "host/web/web.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>

#include "host/frame_image.h"
#include "host/png_writer.h"
#include "host/master_gain.h"
#include "host/web/key_codes.h"
#include "pc/machine.h"

namespace host {

namespace {

// A program that draws without ever waiting still lets the page breathe.
constexpr double kYieldEveryMs = 50;
// An Esc this soon after the pointer lock went is the one that let it go
// (the browser may tell of the lock's end before the key).
constexpr double kUnlockEscapeMs = 250;

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* self) {
    // The PC keyboard repeats a held key itself; the browser's own repeats
    // are not passed on (nor do they toggle fullscreen again).
    if (e->repeat) return EM_TRUE;
    std::string code = e->code;
    bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (down && code == "F11") {
        EmscriptenFullscreenChangeEvent fs;
        if (emscripten_get_fullscreen_status(&fs) == EMSCRIPTEN_RESULT_SUCCESS && fs.isFullscreen)
            emscripten_exit_fullscreen();
        else
            emscripten_request_fullscreen("#screen", 1);
        return EM_TRUE;
    }
    static_cast<WebFrontEnd*>(self)->key_event(code, down);
    return EM_TRUE;  // the page does not scroll or leave on the program's keys
}

EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* self) {
    static_cast<WebFrontEnd*>(self)->mouse_event(type, int(e->movementX), int(e->movementY), e->button,
                                                 int(e->targetX), int(e->targetY));
    return EM_TRUE;
}

EM_BOOL on_lock(int, const EmscriptenPointerlockChangeEvent* e, void* self) {
    static_cast<WebFrontEnd*>(self)->pointer_lock_changed(e->isActive);
    return EM_TRUE;
}

// The page lost the keyboard: the keys it held are let go, or the keyboard
// would repeat them until they were pressed again.
EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void* self) {
    static_cast<WebFrontEnd*>(self)->release_keys();
    return EM_FALSE;
}

constexpr const char* kScreen = "#screen";

// Hooks the page's events to `self`, or with nullptr takes them off again.
void hook_page(WebFrontEnd* self) {
    const bool on = self != nullptr;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE, on ? on_key : nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE, on ? on_key : nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, on ? on_blur : nullptr);
    emscripten_set_mousedown_callback(kScreen, self, EM_TRUE, on ? on_mouse : nullptr);
    emscripten_set_mouseup_callback(kScreen, self, EM_TRUE, on ? on_mouse : nullptr);
    emscripten_set_mousemove_callback(kScreen, self, EM_TRUE, on ? on_mouse : nullptr);
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, EM_TRUE, on ? on_lock : nullptr);
}

}  // namespace

WebFrontEnd::WebFrontEnd(const std::string& title) {
    hook_page(this);
    last_yield_ms_ = emscripten_get_now();
    if (!title.empty()) EM_ASM({ document.title = UTF8ToString($0); }, title.c_str());
}

WebFrontEnd::~WebFrontEnd() { hook_page(nullptr); }

void WebFrontEnd::mouse_event(int type, int dx, int dy, int button, int x, int y) {
    if (control_.open()) {
        // CSS pixels of the canvas to its own pixels, the view's.
        double css_w = 1, css_h = 1;
        emscripten_get_element_css_size(kScreen, &css_w, &css_h);
        const int vx = int(x * kViewWidth / std::max(css_w, 1.0)), vy = int(y * kViewHeight / std::max(css_h, 1.0));
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && machine_) control_.click(pc::MachineView(*machine_), vx, vy);
        else control_.point(vx, vy);
        if (control_.paused()) show_view();
        return;
    }
    if (!locked_) {
        // The click that locks the pointer is not passed on.
        if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) emscripten_request_pointerlock(kScreen, EM_TRUE);
        return;
    }
    mouse_.push_back({type, dx, dy, button});
}

void WebFrontEnd::pointer_lock_changed(bool locked) {
    locked_ = locked;
    if (!locked) {
        release_mouse_ = true;
        unlocked_ms_ = emscripten_get_now();
    }
}

bool WebFrontEnd::view_key(const std::string& code, bool down) {
    if (code == "F9") {
        if (down) {
            control_.toggle();
            if (control_.open() && locked_) emscripten_exit_pointerlock();
            if (control_.open()) show_view();
            else if (!rgb_.empty()) show(rgb_.data(), width_, height_);
        }
        return true;
    }
    if (!control_.open()) return false;
    const bool own = code == "Space" || code == "KeyN" || (code == "Escape" && control_.state().open_layer >= 0);
    if (!own) return control_.paused() && down;  // the paused program takes no key presses
    if (down) {
        if (code == "Space") control_.pause_or_resume();
        else if (code == "KeyN") control_.step();
        else control_.back();
        if (control_.paused()) show_view();
    }
    return true;
}

void WebFrontEnd::key_event(const std::string& code, bool down) {
    if (code == "F12") {
        if (down) screenshot();
        return;
    }
    // The Esc that lets the pointer go is the browser's: neither its press
    // nor its release reaches the machine.
    if (code == "Escape") {
        if (down && (locked_ || emscripten_get_now() - unlocked_ms_ < kUnlockEscapeMs)) {
            escape_held_back_ = true;
            return;
        }
        if (!down && escape_held_back_) {
            escape_held_back_ = false;
            return;
        }
    }
    if (view_key(code, down)) return;
    std::optional<Key> key = key_for_code(code);
    if (!key) return;
    keys_.push_back({*key, down});
    if (down) held_.push_back(*key);
    else held_.erase(std::remove(held_.begin(), held_.end(), *key), held_.end());
}

void WebFrontEnd::release_keys() {
    for (const Key& key : held_) keys_.push_back({key, false});
    held_.clear();
}

void WebFrontEnd::show(const uint32_t* rgb, int width, int height) {
    const size_t n = size_t(width) * height;
    rgba_.resize(n * 4);
    for (size_t i = 0; i < n; ++i) {
        uint32_t p = rgb[i];
        rgba_[i * 4] = uint8_t(p >> 16), rgba_[i * 4 + 1] = uint8_t(p >> 8), rgba_[i * 4 + 2] = uint8_t(p);
        rgba_[i * 4 + 3] = 255;
    }
    // The page scales the canvas to the largest whole multiple that fits (see
    // twl.js); here only its own size and pixels change.
    EM_ASM(
        {
            var c = document.getElementById('screen');
            if (c.width != $1 || c.height != $2) {
                c.width = $1;
                c.height = $2;
                if (window.twlLayout) window.twlLayout();
            }
            var ctx = c.getContext('2d');
            ctx.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, $0, $1 * $2 * 4), $1, $2), 0, 0);
        },
        rgba_.data(), width, height);
}

void WebFrontEnd::show_view() {
    if (!machine_) return;
    const Picture pic = render_view(pc::MachineView(*machine_), control_.state());
    show(pic.rgb.data(), pic.width, pic.height);
}

void WebFrontEnd::present(const pc::Frame& frame) {
    Picture pic = render(frame);
    width_ = pic.width, height_ = pic.height;
    rgb_ = std::move(pic.rgb);
    if (control_.open() && machine_) {
        // The view says it is paused from the retrace it pauses at; the
        // page's events (and a test run's plan) run while the program
        // stands still.
        const bool hold = control_.at_retrace();
        show_view();
        if (hold)
            control_.hold(*machine_, [&] {
                EM_ASM({ if (window.twlRunPlan) window.twlRunPlan($0); }, double(frame.number));
                emscripten_sleep(16);
            });
        if (!control_.open()) show(rgb_.data(), width_, height_);
    } else {
        show(rgb_.data(), width_, height_);
    }
    EM_ASM({ if (window.twlFrame) window.twlFrame($0); }, double(frame.number));
    flush_audio();
    double now = emscripten_get_now();
    if (now - last_yield_ms_ > kYieldEveryMs) {
        last_yield_ms_ = now;
        emscripten_sleep(0);
    }
}

// The card's bytes go to the page in runs of at least 256 samples (or what
// a frame brought), which it schedules each right after the one before, a
// little ahead of what is heard (twl.js), at the card's own rate.
void WebFrontEnd::audio(const pc::AudioBlock& block) {
    if (block.count == 0 || block.period.count() <= 0) return;
    if (block.period != sound_period_ || block.master_volume != sound_volume_) flush_audio();
    sound_period_ = block.period;
    sound_volume_ = block.master_volume;
    sound_.insert(sound_.end(), block.samples, block.samples + block.count);
    if (sound_.size() >= 256) flush_audio();
}

void WebFrontEnd::flush_audio() {
    if (sound_.empty()) return;
    const double rate = 1e9 / double(sound_period_.count());
    const float left = master_gain(sound_volume_ >> 4), right = master_gain(sound_volume_);
    EM_ASM({ if (window.twlAudio) window.twlAudio(HEAPU8.subarray($0, $0 + $1), $2, $3, $4); }, sound_.data(),
           sound_.size(), rate, left, right);
    sound_.clear();
}

void WebFrontEnd::pump(pc::Machine& machine) {
    machine_ = &machine;
    while (!keys_.empty()) {
        KeyEvent e = keys_.front();
        keys_.pop_front();
        if (e.down) machine.keyboard().press(e.key.scan, e.key.extended);
        else machine.keyboard().release(e.key.scan, e.key.extended);
    }
    pc::Mouse& mouse = machine.mouse();
    for (; !mouse_.empty(); mouse_.pop_front()) {
        const MouseEvent& e = mouse_.front();
        // The browser's movement is in screen pixels; one mickey each, as the
        // window front end counts its relative motion.
        if (e.type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            if (e.dx || e.dy) mouse.move(e.dx, e.dy);
            continue;
        }
        pc::Mouse::Button b = e.button == 0 ? pc::Mouse::kLeft : e.button == 2 ? pc::Mouse::kRight : pc::Mouse::Button(0);
        if (!b) continue;
        if (e.type == EMSCRIPTEN_EVENT_MOUSEDOWN) mouse.press(b);
        else mouse.release(b);
    }
    if (release_mouse_) {
        release_mouse_ = false;
        mouse.release_all();
    }
    poll_gamepads(machine);
}

// The first two gamepads are sticks 0 and 1: left stick (or d-pad) for the
// axes, the first two buttons for the stick's buttons. A pad that goes puts
// its stick back at rest.
void WebFrontEnd::poll_gamepads(pc::Machine& machine) {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    int pads = 0;
    pc::GamePort& port = machine.gameport();
    int count = emscripten_get_num_gamepads();
    for (int i = 0; i < count && pads < 2; ++i) {
        EmscriptenGamepadEvent g;
        if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS || !g.connected) continue;
        auto axis = [&](int a) { return a < g.numAxes ? int(g.axis[a] * 32767) : 0; };
        auto pressed = [&](int b) { return b < g.numButtons && g.digitalButton[b]; };
        int x = axis(0), y = axis(1);
        if (pressed(14)) x = -32767;  // standard mapping: d-pad left, right, up, down
        if (pressed(15)) x = 32767;
        if (pressed(12)) y = -32767;
        if (pressed(13)) y = 32767;
        port.set_position(pads, x, y);
        port.set_button(pads, 0, pressed(0));
        port.set_button(pads, 1, pressed(1));
        ++pads;
    }
    for (int s = pads; s < pads_seen_; ++s) port.rest(s);
    pads_seen_ = pads;
}

void WebFrontEnd::screenshot() {
    if (rgb_.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "twl%04u.png", ++screenshots_);
    std::string path = std::string("/tmp/") + name;
    if (!write_png(path, rgb_.data(), width_, height_)) return;
    EM_ASM({ if (window.twlDownload) window.twlDownload(UTF8ToString($0), UTF8ToString($1)); }, path.c_str(), name);
}

}  // namespace host
