// The SDL2 (and X11) routines the window front end calls, taken from the
// shared libraries when the first of them is called: a program that never
// opens a window (a headless run) loads neither library nor anything they
// pull in. Each routine is looked up once; without the library (or an SDL
// too old to have the routine) it does nothing and returns what a failure
// returns, and SDL_GetError says why. A routine the front end starts using
// is added to the list below (the link fails until it is).
#include <SDL.h>
#include <SDL_syswm.h>
#if TWL_WITH_X11
#include <X11/Xlib.h>
#endif
#include <dlfcn.h>

#include <string>

namespace {

// A shared library opened by name, or the reason it could not be. The handle is never closed, so
// the routine pointers taken from it stay valid until the program ends.
struct Library {
    void* handle;
    std::string error;
    // RTLD_NOW resolves the library's references here, so that one it cannot satisfy fails the
    // load and not some later call. dlerror() is read at once, because it describes only the
    // latest failure.
    explicit Library(const char* file) : handle(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle) error = std::string("cannot load ") + file + ": " + dlerror();
    }
    // The null test matters: glibc takes a null handle as RTLD_DEFAULT and searches the whole
    // program, where it could find the wrapper defined below under the same name, which would then
    // call itself.
    void* symbol(const char* name) const { return handle ? dlsym(handle, name) : nullptr; }
};

// A local static, so the library is loaded at the first call and not at program start. A failed
// load is kept too and not tried again.
const Library& sdl() {
    static const Library library("libSDL2-2.0.so.0");
    return library;
}

}  // namespace

// Defines a C function under the library's own name that forwards to the real routine. params and
// args come in their own parentheses, so that their commas do not split the macro's arguments. The
// static pointer is looked up at the first call, and C++ lets just one thread initialise it; a
// null result is kept as well, so later calls go straight to otherwise. For a void routine
// otherwise is void(), since a void function may return a void expression.
#define TWL_FROM(library, ret, name, params, args, otherwise)                                  \
    extern "C" ret name params {                                                               \
        using Routine = ret(*) params;                                                         \
        static const Routine routine = reinterpret_cast<Routine>(library().symbol(#name));     \
        if (!routine) return otherwise;                                                        \
        return routine args;                                                                   \
    }
#define TWL_SDL(ret, name, params, args, otherwise) TWL_FROM(sdl, ret, name, params, args, otherwise)

// Written out by hand because its fallback is the load error and not a constant. Without the
// library, SDL_InitSubSystem returns -1 and SdlAudio::open() prints "no audio: cannot load
// libSDL2-2.0.so.0: " and the loader's reason. The text belongs to the static Library, so the
// returned pointer outlives the call.
extern "C" const char* SDL_GetError(void) {
    using Routine = const char* (*)(void);
    static const Routine routine = reinterpret_cast<Routine>(sdl().symbol("SDL_GetError"));
    return routine ? routine() : sdl().error.c_str();
}

// Each entry repeats the declaration in SDL's headers, so the compiler refuses a wrong return
// type; the cast from void* would not show it. The last argument must be a value that callers take
// as failure or as nothing there: 0 from SDL_PollEvent ends an event loop, and 0 from
// SDL_OpenAudioDevice is what SdlAudio::open() tests for. Fallbacks do not write through pointer
// arguments, so after SDL_GetWindowSize w and h keep what the caller put there.
TWL_SDL(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
TWL_SDL(void, SDL_QuitSubSystem, (Uint32 flags), (flags), void())
TWL_SDL(Uint32, SDL_WasInit, (Uint32 flags), (flags), 0)
TWL_SDL(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value), SDL_FALSE)
TWL_SDL(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)
TWL_SDL(int, SDL_GetDesktopDisplayMode, (int index, SDL_DisplayMode* mode), (index, mode), -1)
TWL_SDL(int, SDL_GetDisplayBounds, (int index, SDL_Rect* rect), (index, rect), -1)
TWL_SDL(int, SDL_GetDisplayUsableBounds, (int index, SDL_Rect* rect), (index, rect), -1)
TWL_SDL(void, SDL_Delay, (Uint32 ms), (ms), void())
TWL_SDL(void*, SDL_GL_GetProcAddress, (const char* proc), (proc), nullptr)
TWL_SDL(int, SDL_PollEvent, (SDL_Event * event), (event), 0)
TWL_SDL(int, SDL_PushEvent, (SDL_Event * event), (event), -1)
TWL_SDL(int, SDL_SetRelativeMouseMode, (SDL_bool enabled), (enabled), -1)

TWL_SDL(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
        (title, x, y, w, h, flags), nullptr)
TWL_SDL(void, SDL_DestroyWindow, (SDL_Window * window), (window), void())
TWL_SDL(void, SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title), void())
TWL_SDL(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h), void())
TWL_SDL(void, SDL_SetWindowMinimumSize, (SDL_Window * window, int w, int h), (window, w, h), void())
TWL_SDL(void, SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y), void())
TWL_SDL(void, SDL_SetWindowBordered, (SDL_Window * window, SDL_bool bordered), (window, bordered), void())
TWL_SDL(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags), -1)
TWL_SDL(void, SDL_GetWindowSize, (SDL_Window * window, int* w, int* h), (window, w, h), void())
TWL_SDL(void, SDL_GetWindowPosition, (SDL_Window * window, int* x, int* y), (window, x, y), void())
TWL_SDL(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window), 0)
TWL_SDL(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window), -1)
TWL_SDL(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info), (window, info), SDL_FALSE)

TWL_SDL(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags), (window, index, flags),
        nullptr)
TWL_SDL(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer), void())
TWL_SDL(int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo* info), (renderer, info), -1)
TWL_SDL(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h), (renderer, w, h), -1)
TWL_SDL(int, SDL_SetRenderDrawColor, (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
        (renderer, r, g, b, a), -1)
TWL_SDL(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)
TWL_SDL(int, SDL_RenderCopy, (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* from, const SDL_Rect* to),
        (renderer, texture, from, to), -1)
TWL_SDL(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer), void())
TWL_SDL(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
        (renderer, format, access, w, h), nullptr)
TWL_SDL(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture), void())
TWL_SDL(int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode mode), (texture, mode), -1)
TWL_SDL(int, SDL_LockTexture, (SDL_Texture * texture, const SDL_Rect* rect, void** pixels, int* pitch),
        (texture, rect, pixels, pitch), -1)
TWL_SDL(void, SDL_UnlockTexture, (SDL_Texture * texture), (texture), void())

TWL_SDL(SDL_AudioDeviceID, SDL_OpenAudioDevice,
        (const char* device, int capture, const SDL_AudioSpec* want, SDL_AudioSpec* got, int changes),
        (device, capture, want, got, changes), 0)
TWL_SDL(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev), void())
TWL_SDL(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause), (dev, pause), void())
TWL_SDL(void, SDL_LockAudioDevice, (SDL_AudioDeviceID dev), (dev), void())
TWL_SDL(void, SDL_UnlockAudioDevice, (SDL_AudioDeviceID dev), (dev), void())

TWL_SDL(SDL_Joystick*, SDL_JoystickOpen, (int index), (index), nullptr)
TWL_SDL(void, SDL_JoystickClose, (SDL_Joystick * stick), (stick), void())
TWL_SDL(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick * stick), (stick), -1)
TWL_SDL(SDL_JoystickID, SDL_JoystickGetDeviceInstanceID, (int index), (index), -1)
TWL_SDL(SDL_bool, SDL_IsGameController, (int index), (index), SDL_FALSE)
TWL_SDL(SDL_GameController*, SDL_GameControllerOpen, (int index), (index), nullptr)
TWL_SDL(void, SDL_GameControllerClose, (SDL_GameController * controller), (controller), void())
TWL_SDL(SDL_Joystick*, SDL_GameControllerGetJoystick, (SDL_GameController * controller), (controller), nullptr)

#if TWL_WITH_X11
namespace {
// Separate from sdl(), so X11 is loaded only when one of the routines below is called. If SDL has
// loaded the same libX11 already, dlopen returns that copy, and a Display from SDL can be used
// with it.
const Library& x11() {
    static const Library library("libX11.so.6");
    return library;
}
}  // namespace

// None means no such atom. XGetWindowProperty returns Success, which is 0, when it works, so its
// fallback is a nonzero error code, and type, count and data are then left unwritten. The load
// error kept in x11() is not reported by SDL_GetError.
TWL_FROM(x11, Atom, XInternAtom, (Display * display, _Xconst char* name, Bool only_if_exists),
         (display, name, only_if_exists), None)
TWL_FROM(x11, int, XGetWindowProperty,
         (Display * display, Window w, Atom property, long offset, long length, Bool remove, Atom want, Atom* type,
          int* format, unsigned long* count, unsigned long* after, unsigned char** data),
         (display, w, property, offset, length, remove, want, type, format, count, after, data), BadImplementation)
TWL_FROM(x11, int, XFree, (void* data), (data), 0)
#endif
