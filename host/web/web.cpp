#include "host/web/web.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>

#include "host/frame_image.h"
#include "host/png_writer.h"
#include "host/web/key_codes.h"
#include "pc/machine.h"

namespace host {

namespace {

// A program that draws without ever waiting still lets the page breathe.
constexpr double kYieldEveryMs = 50;

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* self) {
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

}  // namespace

WebFrontEnd::WebFrontEnd() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, on_key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, on_key);
    last_yield_ms_ = emscripten_get_now();
}

WebFrontEnd::~WebFrontEnd() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
}

void WebFrontEnd::key_event(const std::string& code, bool down) {
    if (code == "F12") {
        if (down) screenshot();
        return;
    }
    if (std::optional<Key> key = key_for_code(code)) keys_.push_back({*key, down});
}

void WebFrontEnd::present(const pc::Frame& frame) {
    Picture pic = render(frame);
    width_ = pic.width, height_ = pic.height;
    rgb_ = std::move(pic.rgb);
    rgba_.resize(rgb_.size() * 4);
    for (size_t i = 0; i < rgb_.size(); ++i) {
        uint32_t p = rgb_[i];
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
            if (window.twlFrame) window.twlFrame();
        },
        rgba_.data(), width_, height_);
    double now = emscripten_get_now();
    if (now - last_yield_ms_ > kYieldEveryMs) {
        last_yield_ms_ = now;
        emscripten_sleep(0);
    }
}

void WebFrontEnd::pump(pc::Machine& machine) {
    while (!keys_.empty()) {
        KeyEvent e = keys_.front();
        keys_.pop_front();
        if (e.down) machine.keyboard().press(e.key.scan, e.key.extended);
        else machine.keyboard().release(e.key.scan, e.key.extended);
    }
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
