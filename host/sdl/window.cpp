/*
 * Runs a pc::Machine in an SDL2 window. The machine calls pump(), which hands the waiting host
 * events to the keyboard, mouse, game port or machine view, and present(), which uploads a frame
 * to a texture and scales it into the window. The view state in control_ decides which picture is
 * drawn and who gets the mouse and some of the keys. The frame number kept by present() stamps
 * each input written to the optional script. Renderer, textures and window are made by open() and
 * released in reverse by close(), which also serves a half-finished opening.
 */
#include "host/sdl/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if TWL_WITH_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

#include "host/frame_image.h"
#include "host/png_writer.h"
#include "host/sdl/scan_codes.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace host {

namespace {

// SDL events are polled at most this often, however often the machine asks.
constexpr std::chrono::milliseconds kPollInterval{2};

// Null on failure, which the caller has to check. The scale mode is set on the texture itself, so
// enlarged pixels keep hard edges.
SDL_Texture* streaming_texture(SDL_Renderer* r, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    return t;
}

// The text cursor blinks: 8 frames on, 8 off.
bool cursor_visible(const pc::Frame& frame) { return frame.text_mode && (frame.number & 8) == 0; }

// SDL keeps just its latest error text, so call this straight after the SDL call that failed,
// before any other.
[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + SDL_GetError()); }

// Whether a window manager that carries out fullscreen switches looks after
// the window. Without one, X keeps the window's size while SDL takes it for the
// desktop's, and the picture is drawn for a size nobody sees.
bool has_window_manager(SDL_Window* window) {
#if TWL_WITH_X11
    SDL_SysWMinfo info;
    // SDL reads this version to learn which layout of the struct it may fill, so it must be set
    // before the query.
    SDL_VERSION(&info.version);
    // A window that is not on X11, or that SDL cannot describe, counts as managed, so SDL's own
    // fullscreen is used.
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // With True the atom is looked up but not created: None means no client has ever used the
    // name, so no window manager has announced itself through it.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Success alone proves nothing, as Xlib also returns it for a property that is not set; then
    // the item count is 0. One window id read means a manager is there.
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data) == Success &&
                       count == 1;
    // Xlib allocates the value, and the caller has to free it, whatever the result.
    if (data) XFree(data);
    return found;
#else
    (void)window;
    return true;
#endif
}

// False for any failure of stat, a missing folder included; screenshot() then finds out when its
// write fails.
bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A GL renderer drawn by the processor itself (a machine without a graphics
// chip: Mesa's llvmpipe) costs several times what the software renderer
// does, writing straight into the window's shared-memory framebuffer.
bool gl_drawn_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    // Comparing six letters takes in the GL ES renderers too, as their names also begin with
    // "opengl".
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    // Fetched through SDL, so the program need not link a GL library itself. It needs the GL
    // context that the renderer just made, so it must run after the renderer's creation.
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned kGlRenderer = 0x1F01;
    const char* name = get_string ? reinterpret_cast<const char*>(get_string(kGlRenderer)) : nullptr;
    return name && (std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") || std::strstr(name, "Software"));
}

// The renderer SDL prefers, unless that is GL drawn in software; a renderer
// asked for by SDL_RENDER_DRIVER is taken as it is.
SDL_Renderer* make_renderer(SDL_Window* window) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    // A null renderer goes back as it is, for open() to report.
    if (!renderer || std::getenv("SDL_RENDER_DRIVER") || !gl_drawn_in_software(renderer)) return renderer;
    // A window can have just one renderer, so the first must go before the second is made.
    SDL_DestroyRenderer(renderer);
    // Without this hint SDL could bring the software renderer's window surface to the screen
    // through GL again, the cost this path avoids. It has to be set before the renderer asks for
    // that surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

// A constructor that throws never gets its destructor run, so the catch block calls close() for
// whatever open() had made. A failure of the video start itself comes before the try, with nothing
// yet to undo.
SdlFrontEnd::SdlFrontEnd(Options options) : options_(std::move(options)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail("cannot start SDL video");
    // Sticks are welcome but not needed: without them the game port's sticks rest.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The result is ignored on purpose: close() asks SDL whether this subsystem is running before
    // it shuts it down.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    try {
        open();
    } catch (...) {
        close();
        throw;
    }
}

void SdlFrontEnd::open() {
    // Without a display SDL falls back to drivers that show nothing; a window
    // nobody can see or close would run for ever. They are used only when asked for.
    const std::string driver = SDL_GetCurrentVideoDriver();
    // Throwing here is enough, as the constructor's catch shuts SDL down again.
    if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER"))
        throw std::runtime_error("no display to open a window on");
    // SDL reads this hint when a texture is created, so it comes before the textures.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The largest integer scale that leaves some of the desktop free, at least 2.
    const int unit_h = options_.aspect_4_3 ? 240 : kGraphicsHeight;
    // Used when the desktop's size is unknown. On a 1920x1080 desktop with 4:3 shape, the width
    // allows 1728 / 320 = 5 and the height 918 / 240 = 3, so the scale is 3 and the window
    // 960x720.
    int scale = 3;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
        scale = std::max(2, std::min(desktop.w * 9 / 10 / kGraphicsWidth, desktop.h * 85 / 100 / unit_h));
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kGraphicsWidth * scale, unit_h * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) fail("cannot open a window");
    // The smallest window still shows the picture at scale 1.
    SDL_SetWindowMinimumSize(window_, kGraphicsWidth, options_.aspect_4_3 ? 240 : kGraphicsHeight);
    // No vertical sync: the machine's own retrace paces the frames.
    renderer_ = make_renderer(window_);
    if (!renderer_) fail("cannot draw in the window");
    graphics_ = streaming_texture(renderer_, kGraphicsWidth, kGraphicsHeight);
    text_ = streaming_texture(renderer_, kTextWidth, kTextHeight);
    if (!graphics_ || !text_) fail("cannot make a texture");
    if (options_.fullscreen) toggle_fullscreen();
    // Set once for the renderer's whole life: each later SDL_RenderClear relies on it to paint the
    // borders around the picture black.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
}

SdlFrontEnd::~SdlFrontEnd() { close(); }

// Copes with an opening that stopped halfway, as each handle is tested first. The order matters:
// devices before their subsystem, textures before the renderer, the renderer before the window.
// The handles are not cleared, so it runs once per object, from the constructor's catch or from
// the destructor.
void SdlFrontEnd::close() {
    for (Stick& st : sticks_) {
        if (st.controller) SDL_GameControllerClose(st.controller);
        if (st.joystick) SDL_JoystickClose(st.joystick);
        st = Stick{};
    }
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (graphics_) SDL_DestroyTexture(graphics_);
    if (text_) SDL_DestroyTexture(text_);
    if (view_) SDL_DestroyTexture(view_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlFrontEnd::present(const pc::Frame& frame) {
    // Noted before any early return, so recorded input carries the right frame number even when
    // the frame is not drawn.
    last_frame_ = frame.number;
    // When the program was busy past several retraces, the machine hands them
    // all over at once; only the last one is worth drawing.
    const pc::Nanos next_retrace = pc::kFramePeriod * int64_t(frame.number + 2) - pc::kRetraceLength;
    // Frame 10 is late once its time reaches 12 frame periods less the retrace length, the start
    // of the following retrace.
    const bool late = frame.time >= next_retrace;
    if (control_.open() && machine_) {
        // Asked for late frames too, so that a pause or a single step is not missed while frames
        // are being dropped.
        const bool hold = control_.at_retrace();
        // A late frame is still drawn when the program is to be held at it, since that picture
        // stays up for the whole pause.
        if (late && !hold) return;
        upload(frame);  // kept for the screenshot and for when the view closes
        draw_view();
        if (hold) {
            ++retraces_held_;
            // The callback keeps the window alive while the program stands still: the events it
            // polls can resume, step, close the view or switch the machine off. It calls
            // poll_events() directly, without pump()'s time limit, and the sleep keeps the wait
            // from using up a processor core.
            control_.hold(*machine_, [this] {
                poll_events(*machine_);
                draw_view();
                SDL_Delay(15);
            });
        }
        // F9 may have closed the view during the hold, and the callback draws the view once more
        // after its events, so the machine's screen has to be put back.
        if (!control_.open()) draw();
        return;
    }
    if (late) return;
    // An unchanged screen needs no work at all.
    if (already_shown(frame)) return;
    upload(frame);
    draw();
}

// The cursor is compared beside the picture because it is drawn into the texture: on a still text
// screen frame 7 shows it and frame 8 does not, so frame 8 must be uploaded. The first test keeps
// an unset shown_ from being taken for a frame.
bool SdlFrontEnd::already_shown(const pc::Frame& frame) const {
    const pc::Frame& shown = shown_.frame();
    return have_frame_ && same_picture(frame, shown) && cursor_visible(frame) == cursor_visible(shown) &&
           frame.cursor_row == shown.cursor_row && frame.cursor_col == shown.cursor_col;
}

void SdlFrontEnd::upload(const pc::Frame& frame) {
    // Straight into the texture: no copy of the picture in between.
    SDL_Texture* tex = frame.text_mode ? text_ : graphics_;
    void* out = nullptr;
    int pitch = 0;
    // On failure shown_ stays as it was, so it still describes what the textures hold and the next
    // frame is tried again.
    if (SDL_LockTexture(tex, nullptr, &out, &pitch) != 0) return;
    // SDL gives the pitch in bytes and the renderers take it in 32-bit pixels, hence the division
    // by 4. It may be more than the picture's width.
    if (frame.text_mode)
        render_text(frame, static_cast<uint32_t*>(out), pitch / 4, cursor_visible(frame));
    else
        render_graphics(frame.pixels, frame.dac, static_cast<uint32_t*>(out), pitch / 4);
    SDL_UnlockTexture(tex);
    // This copy is what already_shown() compares with, draw() picks the texture by and
    // screenshot() renders, so it changes only together with the texture.
    shown_.assign(frame);
    have_frame_ = true;
}

// Draws from the texture alone, so it can repaint at any time without a new frame; before the
// first frame it shows plain black.
void SdlFrontEnd::draw() {
    SDL_RenderClear(renderer_);
    if (have_frame_) {
        int out_w = 0, out_h = 0;
        // Output pixels, not window units: on a high-DPI display the two differ.
        SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
        const bool text = shown_.frame().text_mode;
        const ScreenRect r = text ? fit_text_screen(out_w, out_h, options_.aspect_4_3)
                                  : fit_screen(out_w, out_h, kGraphicsWidth, kGraphicsHeight, options_.aspect_4_3);
        const SDL_Rect dst{r.x, r.y, r.w, r.h};
        SDL_RenderCopy(renderer_, text ? text_ : graphics_, nullptr, &dst);
    }
    SDL_RenderPresent(renderer_);
}

ScreenRect SdlFrontEnd::view_rect() const {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    // Whole multiples when the window is large enough, else shrunk to fit.
    const ScreenRect whole = fit_screen(out_w, out_h, kViewWidth, kViewHeight, false);
    if (whole.w > 0 && whole.w >= kViewWidth) return whole;
    // The tighter direction decides. If the output is half the view's width but more than half its
    // height, the scale is 0.5: the view fills the width and is centred between top and bottom.
    const double scale = std::min(double(out_w) / kViewWidth, double(out_h) / kViewHeight);
    const int w = int(kViewWidth * scale), h = int(kViewHeight * scale);
    return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// Goes from window units to output pixels, then to view pixels. In a window 800 wide with an
// output 1600 wide, x = 100 becomes 200 before the view's left edge is taken off and the rest
// scaled. Nothing is clamped: a point in the border can come out negative or beyond the view's
// size.
void SdlFrontEnd::to_view(int window_x, int window_y, int& x, int& y) const {
    int win_w = 1, win_h = 1, out_w = 1, out_h = 1;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    const ScreenRect r = view_rect();
    const int ox = window_x * out_w / std::max(win_w, 1), oy = window_y * out_h / std::max(win_h, 1);
    // An empty rectangle would mean dividing by zero, so it gives -1, a point outside the view.
    x = r.w > 0 ? (ox - r.x) * kViewWidth / r.w : -1;
    y = r.h > 0 ? (oy - r.y) * kViewHeight / r.h : -1;
}

void SdlFrontEnd::draw_view() {
    if (!view_) view_ = streaming_texture(renderer_, kViewWidth, kViewHeight);
    // pump() sets machine_ before it polls, so it is known by the time a key can open the view.
    if (!view_ || !machine_) return;
    const Picture pic = render_view(pc::MachineView(*machine_), control_.state());
    void* out = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(view_, nullptr, &out, &pitch) != 0) return;
    // Row by row, because the texture's pitch may exceed the picture's width times 4. The picture
    // must not be larger than the kViewWidth by kViewHeight texture.
    for (int y = 0; y < pic.height; ++y)
        std::memcpy(static_cast<uint8_t*>(out) + size_t(y) * pitch, &pic.rgb[size_t(y) * pic.width], size_t(pic.width) * 4);
    SDL_UnlockTexture(view_);
    SDL_RenderClear(renderer_);
    const ScreenRect r = view_rect();
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_RenderCopy(renderer_, view_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

void SdlFrontEnd::toggle_view(pc::Machine& machine) {
    // Toggled first; the rest acts on the new state.
    control_.toggle();
    if (control_.open()) {
        // The pointer is the view's now; the view wants room for its text.
        capture_mouse(machine, false);
        // Taken before the window grows, for the closing branch to restore.
        SDL_GetWindowSize(window_, &size_before_view_[0], &size_before_view_[1]);
        SDL_GetWindowPosition(window_, &place_before_view_[0], &place_before_view_[1]);
        SDL_Rect desktop;
        const bool fullscreen = own_fullscreen_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP);
        // A fullscreen window is left alone, and so is one already large enough. SDL gives a
        // negative display index on failure, which max turns into the first display.
        if (!fullscreen && SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &desktop) == 0 &&
            (size_before_view_[0] < kViewWidth || size_before_view_[1] < kViewHeight)) {
            const int w = std::min(std::max(size_before_view_[0], kViewWidth), desktop.w);
            const int h = std::min(std::max(size_before_view_[1], kViewHeight), desktop.h);
            SDL_SetWindowSize(window_, w, h);
            // Grown where it stands, it could reach past the desktop's edge.
            SDL_SetWindowPosition(window_, std::clamp(place_before_view_[0], desktop.x, desktop.x + desktop.w - w),
                                  std::clamp(place_before_view_[1], desktop.y, desktop.y + desktop.h - h));
        }
        draw_view();
    } else {
        if (size_before_view_[0] > 0) {
            SDL_SetWindowSize(window_, size_before_view_[0], size_before_view_[1]);
            SDL_SetWindowPosition(window_, place_before_view_[0], place_before_view_[1]);
        }
        draw();
    }
}

// True means the key goes no further. F9 is taken on press, repeat and release alike, but acts on
// the first press alone.
bool SdlFrontEnd::view_key(pc::Machine& machine, int scancode, bool down, bool repeat) {
    if (scancode == SDL_SCANCODE_F9) {
        if (down && !repeat) toggle_view(machine);
        return true;
    }
    if (!control_.open()) return false;
    // Esc is the view's key only while a layer is open; otherwise it is treated like any other
    // key.
    const bool own = scancode == SDL_SCANCODE_SPACE || scancode == SDL_SCANCODE_N ||
                     (scancode == SDL_SCANCODE_ESCAPE && control_.state().open_layer >= 0);
    // The paused program takes no keys but the release of one it holds.
    const bool swallowed = control_.paused() && (down || !held_.count(scancode));
    if (!own) return swallowed;
    if (down && !repeat) {
        if (scancode == SDL_SCANCODE_SPACE) control_.pause_or_resume();
        else if (scancode == SDL_SCANCODE_N) control_.step();
        else control_.back();
    }
    return true;
}

// Takes the first free number: with twl0001.png and twl0002.png present it writes twl0003.png.
// Returns "" when there is no frame yet, the write fails or all 9999 names are taken.
std::string SdlFrontEnd::screenshot() {
    if (!have_frame_) return "";
    for (int n = 1; n < 10000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/twl%04d.png", n);
        std::string path = options_.screenshot_dir + name;
        if (file_exists(path)) continue;
        // Rendered from the kept frame, not read back from the window, so neither the window's
        // scaling nor the machine view gets into the file.
        const Picture pic = render(shown_.frame());
        return write_png(path, pic.rgb.data(), pic.width, pic.height) ? path : "";
    }
    return "";
}

// The flag changes three things: the next key press that the window or view does not take switches
// the machine off, a click no longer captures the mouse, and closing the window records no quit.
void SdlFrontEnd::program_ended() {
    close_on_key_ = true;
    mouse_captured_ = false;
    SDL_SetRelativeMouseMode(SDL_FALSE);
    set_title();
}

void SdlFrontEnd::set_title() {
    std::string title = options_.title;
    if (close_on_key_) title += " - ended, press a key or close the window";
    else if (mouse_captured_) title += " - mouse captured, Ctrl+F10 releases it";
    SDL_SetWindowTitle(window_, title.c_str());
}

// Does nothing when the state is already as asked, so losing the focus can call it every time.
void SdlFrontEnd::capture_mouse(pc::Machine& machine, bool on) {
    if (on == mouse_captured_) return;
    mouse_captured_ = on;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
    if (!on) {
        // Buttons still down are read before release_all(), so that the script gets their releases
        // as well.
        if (options_.record_script)
            for (int b : {pc::Mouse::kLeft, pc::Mouse::kRight})
                if (machine.mouse().buttons() & b) options_.record_script->mouse_button(last_frame_, b, false);
        machine.mouse().release_all();
    }
    set_title();
}

// An open view takes all mouse events, and a captured mouse goes to the machine. With neither, a
// click can only start the capture.
void SdlFrontEnd::handle_mouse(pc::Machine& machine, const SDL_Event& ev) {
    if (control_.open()) {
        int x = 0, y = 0;
        if (ev.type == SDL_MOUSEMOTION) to_view(ev.motion.x, ev.motion.y, x, y), control_.point(x, y);
        else if (ev.type == SDL_MOUSEBUTTONDOWN) to_view(ev.button.x, ev.button.y, x, y), control_.click(pc::MachineView(machine), x, y);
        return;
    }
    pc::Mouse& mouse = machine.mouse();
    if (!mouse_captured_) {
        // The click that captures the mouse is not passed on.
        if (ev.type == SDL_MOUSEBUTTONDOWN && mouse.installed() && !close_on_key_) capture_mouse(machine, true);
        return;
    }
    if (ev.type == SDL_MOUSEMOTION) {
        mouse.move(ev.motion.xrel, ev.motion.yrel);
        if (options_.record_script) options_.record_script->mouse_motion(last_frame_, ev.motion.xrel, ev.motion.yrel);
        return;
    }
    // Buttons other than left and right become 0 and are dropped.
    const pc::Mouse::Button b = ev.button.button == SDL_BUTTON_LEFT    ? pc::Mouse::kLeft
                                : ev.button.button == SDL_BUTTON_RIGHT ? pc::Mouse::kRight
                                                                       : pc::Mouse::Button(0);
    if (!b) return;
    if (ev.type == SDL_MOUSEBUTTONDOWN) mouse.press(b);
    else mouse.release(b);
    if (options_.record_script) options_.record_script->mouse_button(last_frame_, b, ev.type == SDL_MOUSEBUTTONDOWN);
}

// This and stick_button() are the way to the game port for all the code here, so the script
// records just what the port was given.
void SdlFrontEnd::stick_position(pc::Machine& machine, int stick, int x, int y) {
    machine.gameport().set_position(stick, x, y);
    if (options_.record_script) options_.record_script->stick(last_frame_, stick, x, y);
}

void SdlFrontEnd::stick_button(pc::Machine& machine, int stick, int button, bool down) {
    machine.gameport().set_button(stick, button, down);
    if (options_.record_script) options_.record_script->stick_button(last_frame_, stick, button, down);
}

void SdlFrontEnd::rest_stick(pc::Machine& machine, int stick) {
    stick_position(machine, stick, 0, 0);
    stick_button(machine, stick, 0, false);
    stick_button(machine, stick, 1, false);
}

// Gives -1 when no stick has the device. Free sticks hold -1 as their instance, so looking up -1
// finds a free stick.
int SdlFrontEnd::stick_of(int instance_id) const {
    for (int i = 0; i < 2; ++i)
        if (sticks_[i].instance == instance_id) return i;
    return -1;
}

void SdlFrontEnd::plug_in(pc::Machine& machine, int device_index) {
    // A device already on a stick is not opened twice. SDL gives -1 for an index that is no longer
    // valid, which matches a free stick and so ends here too.
    if (stick_of(SDL_JoystickGetDeviceInstanceID(device_index)) >= 0) return;
    for (int i = 0; i < 2; ++i) {
        Stick& st = sticks_[i];
        // The first free stick is taken; with both in use the loop runs out and the device is
        // ignored.
        if (st.instance >= 0) continue;
        if (SDL_IsGameController(device_index)) st.controller = SDL_GameControllerOpen(device_index);
        else st.joystick = SDL_JoystickOpen(device_index);
        // A controller's joystick belongs to the controller and closes with it, so it is used for
        // the id but not stored in st.joystick.
        SDL_Joystick* j = st.controller ? SDL_GameControllerGetJoystick(st.controller) : st.joystick;
        if (!j) {
            st = Stick{};
            return;
        }
        // The stick counts as taken from here on; a failed opening above leaves it free.
        st.instance = SDL_JoystickInstanceID(j);
        rest_stick(machine, i);
        return;
    }
}

void SdlFrontEnd::unplug(pc::Machine& machine, int instance_id) {
    const int i = stick_of(instance_id);
    if (i < 0) return;
    Stick& st = sticks_[i];
    if (st.controller) SDL_GameControllerClose(st.controller);
    if (st.joystick) SDL_JoystickClose(st.joystick);
    // Cleared before resting, so no old axis or pad value is left for the next device on this
    // stick.
    st = Stick{};
    rest_stick(machine, i);  // nothing left held
}

void SdlFrontEnd::handle_stick(pc::Machine& machine, const SDL_Event& ev) {
    // Controllers report through the controller events, plain joysticks
    // through the joystick events; each event names its device.
    auto stick_for = [&](int instance, bool controller_event) {
        const int i = stick_of(instance);
        // SDL reports a controller through the joystick events as well. Matching the kind of event
        // to how the device was opened keeps one movement from being applied twice.
        return i >= 0 && (sticks_[i].controller != nullptr) == controller_event ? i : -1;
    };
    auto update = [&](int i) {
        const Stick& st = sticks_[i];
        // Each direction is decided by itself: pad_x = -1 gives x = -32767 whatever the analogue
        // axis says, while pad_y = 0 leaves y to the axis.
        stick_position(machine, i, st.pad_x ? st.pad_x * 32767 : st.x, st.pad_y ? st.pad_y * 32767 : st.y);
    };
    switch (ev.type) {
        case SDL_CONTROLLERAXISMOTION: {
            const int i = stick_for(ev.caxis.which, true);
            if (i < 0) break;
            // The right stick and the triggers are ignored.
            if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) sticks_[i].x = ev.caxis.value;
            else if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) sticks_[i].y = ev.caxis.value;
            else break;
            update(i);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int i = stick_for(ev.cbutton.which, true);
            if (i < 0) break;
            const bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
            Stick& st = sticks_[i];
            switch (ev.cbutton.button) {
                // A PC stick has two buttons here, so the four face buttons share them: A and X
                // are button 0, B and Y button 1.
                case SDL_CONTROLLER_BUTTON_A:
                case SDL_CONTROLLER_BUTTON_X: stick_button(machine, i, 0, down); break;
                case SDL_CONTROLLER_BUTTON_B:
                case SDL_CONTROLLER_BUTTON_Y: stick_button(machine, i, 1, down); break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: st.pad_x = down ? -1 : 0, update(i); break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: st.pad_x = down ? 1 : 0, update(i); break;
                case SDL_CONTROLLER_BUTTON_DPAD_UP: st.pad_y = down ? -1 : 0, update(i); break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN: st.pad_y = down ? 1 : 0, update(i); break;
                default: break;
            }
            break;
        }
        case SDL_JOYAXISMOTION: {
            const int i = stick_for(ev.jaxis.which, false);
            // Axes 0 and 1 are x and y; throttles, twists and the like are left out.
            if (i < 0 || ev.jaxis.axis > 1) break;
            (ev.jaxis.axis == 0 ? sticks_[i].x : sticks_[i].y) = ev.jaxis.value;
            update(i);
            break;
        }
        case SDL_JOYHATMOTION: {
            const int i = stick_for(ev.jhat.which, false);
            if (i < 0 || ev.jhat.hat != 0) break;
            const uint8_t h = ev.jhat.value;
            // The hat's value is a set of bits, so a diagonal sets both directions: left and up
            // together give -1 and -1.
            sticks_[i].pad_x = (h & SDL_HAT_LEFT) ? -1 : (h & SDL_HAT_RIGHT) ? 1 : 0;
            sticks_[i].pad_y = (h & SDL_HAT_UP) ? -1 : (h & SDL_HAT_DOWN) ? 1 : 0;
            update(i);
            break;
        }
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP: {
            const int i = stick_for(ev.jbutton.which, false);
            // Extra buttons fold onto the two by even and odd: 0, 2 and 4 are button 0, while 1, 3
            // and 5 are button 1.
            if (i >= 0) stick_button(machine, i, ev.jbutton.button % 2, ev.type == SDL_JOYBUTTONDOWN);
            break;
        }
        default: break;
    }
}

void SdlFrontEnd::toggle_fullscreen() {
    // own_fullscreen_ is tested first, so a fullscreen entered by hand is also left by hand, even
    // if a window manager has started since.
    if (own_fullscreen_ || !has_window_manager(window_)) {
        toggle_own_fullscreen();
        return;
    }
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SdlFrontEnd::toggle_own_fullscreen() {
    if (own_fullscreen_) {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        own_fullscreen_ = false;
        return;
    }
    SDL_Rect desktop;
    // Without the desktop's bounds nothing is changed, and the window stays as it was.
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &desktop) != 0) return;
    // Place and size are saved before the border goes and the window moves, as the way back needs
    // the old values.
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, desktop.x, desktop.y);
    SDL_SetWindowSize(window_, desktop.w, desktop.h);
    own_fullscreen_ = true;
}

// Used when the focus is lost, since the key-up events then go to another window and the keys
// would stay down in the machine. send_key() adds to held_ on presses alone, so releasing inside
// the loop leaves the set unchanged until the clear.
void SdlFrontEnd::release_held(pc::Machine& machine) {
    for (int sc : held_) send_key(machine, sc, false);
    held_.clear();
}

void SdlFrontEnd::send_key(pc::Machine& machine, int scancode, bool down) {
    // A key the PC keyboard lacks stops here, neither held nor recorded.
    if (!send_scan_codes(machine.keyboard(), scancode, down)) return;
    // Only presses are tracked here; taking a key out again is left to handle_key() and
    // release_held().
    if (down) held_.insert(scancode);
    if (options_.record_script)
        if (std::optional<Key> key = pc_key(scancode))
            options_.record_script->key(last_frame_, machine.clock().now(), *key, down);
}

void SdlFrontEnd::closed(pc::Machine& machine) {
    // Closing the only window brings both a close event and SDL_QUIT; this check keeps the second
    // from recording another quit.
    if (machine.powered_off()) return;
    if (options_.record_script && !close_on_key_) options_.record_script->quit(last_frame_);
    machine.power_off();
}

// The order decides who gets a key: the window's own keys, the view, the key press that ends a
// finished program, the mouse release, and last the machine.
void SdlFrontEnd::handle_key(pc::Machine& machine, int scancode, bool down, bool repeat, uint16_t mods) {
    const bool alt_enter = scancode == SDL_SCANCODE_RETURN && (mods & KMOD_ALT);
    if (scancode == SDL_SCANCODE_F11 || alt_enter || scancode == SDL_SCANCODE_F12) {
        // Release and repeats are swallowed too, so holding F11 does not flip the window back and
        // forth.
        if (!down || repeat) return;
        if (scancode == SDL_SCANCODE_F12) {
            std::string path = screenshot();
            if (path.empty()) std::fprintf(stderr, "screenshot failed in %s\n", options_.screenshot_dir.c_str());
            else std::printf("screenshot %s\n", path.c_str());
            std::fflush(stdout);
        } else {
            toggle_fullscreen();
        }
        return;
    }
    if (view_key(machine, scancode, down, repeat)) return;
    // Comes after the window's and the view's keys, so a screenshot of the last frame does not
    // switch the machine off.
    if (close_on_key_ && down) {
        machine.power_off();
        return;
    }
    // Ctrl+F10 is special only while the mouse is captured; otherwise the program gets it.
    if (scancode == SDL_SCANCODE_F10 && (mods & KMOD_CTRL) && mouse_captured_) {
        if (down) capture_mouse(machine, false);
        return;
    }
    // The PC keyboard repeats a held key itself; the host's own repeats are not passed on.
    if (repeat) return;
    send_key(machine, scancode, down);
    // Erased after sending, and also for keys that were never in the set, where it does nothing.
    if (!down) held_.erase(scancode);
}

void SdlFrontEnd::pump(pc::Machine& machine) {
    // Done on every call, ahead of the time check, so the sound side hears of a change without
    // waiting for the next poll.
    sound_.card_playing(machine.sound_blaster().playing());
    // Set before polling, because draw_view() and present() need the machine as soon as an event
    // opens the view.
    machine_ = &machine;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_poll_) return;
    next_poll_ = now + kPollInterval;
    poll_events(machine);
}

void SdlFrontEnd::poll_events(pc::Machine& machine) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT: closed(machine); break;
            case SDL_WINDOWEVENT:
                // A window that was uncovered or resized is redrawn at once from the texture, as
                // present() skips unchanged frames and might not repaint it for a long time.
                if (ev.window.event == SDL_WINDOWEVENT_CLOSE) closed(machine);
                else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) release_held(machine), capture_mouse(machine, false);
                else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    control_.open() ? draw_view() : draw();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                handle_key(machine, ev.key.keysym.scancode, ev.type == SDL_KEYDOWN, ev.key.repeat != 0, ev.key.keysym.mod);
                break;
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: handle_mouse(machine, ev); break;
            // The same field means two things in SDL: a device index when a device is added, an
            // instance id when it is removed. SDL also sends the added event for devices present
            // at the start.
            case SDL_JOYDEVICEADDED: plug_in(machine, ev.jdevice.which); break;
            case SDL_JOYDEVICEREMOVED: unplug(machine, ev.jdevice.which); break;
            case SDL_CONTROLLERAXISMOTION:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_JOYAXISMOTION:
            case SDL_JOYHATMOTION:
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP: handle_stick(machine, ev); break;
            default: break;
        }
    }
}

}  // namespace host
