// Builds the machine and its front end from the command line and runs the
// program on it.
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

#include <tarnwell/tarnwell.hpp>

#include "demo/options.h"
#include "demo/startup.h"
#include "host/headless/headless.h"
#if TWL_WITH_SDL
#include "host/sdl/window.h"
#endif

namespace twl_demo {

namespace {

std::string program_path(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(argv0 ? argv0 : "") : self.string();
}

// Runs the program on `machine` until it ends or the machine is switched
// off; `after` (if any) runs when the program has ended by itself.
void run_program(pc::Machine& machine, const std::function<void()>& after = {}) {
    twl::Program prog(machine);
    try {
        program();
        if (after) after();
    } catch (const pc::PowerOff&) {
    }
}

int run_headless(const Options& o) {
    std::unique_ptr<host::HeadlessFrontEnd> screen;
    try {
        screen = std::make_unique<host::HeadlessFrontEnd>(o.script, host::HeadlessFrontEnd::Options{o.capture_dir, o.frames});
    } catch (const host::ScriptError& e) {
        std::fprintf(stderr, "twldemo2: %s\n", e.what());
        return 2;
    }
    pc::Machine machine(o.machine);
    machine.set_front_end(screen.get());
    run_program(machine);
    int status = 0;
    for (const std::string& e : screen->errors()) {
        std::fprintf(stderr, "twldemo2: %s\n", e.c_str());
        status = 1;
    }
    if (!o.hashes_file.empty() && !screen->write_hashes(o.hashes_file)) {
        std::fprintf(stderr, "twldemo2: cannot write %s\n", o.hashes_file.c_str());
        status = 1;
    }
    std::printf("frames %" PRIu64 "\n", screen->frame_count());
    return status;
}

int run_window(const Options& o) {
#if TWL_WITH_SDL
    std::unique_ptr<host::SdlFrontEnd> window;
    try {
        window = std::make_unique<host::SdlFrontEnd>(host::SdlFrontEnd::Options{
            .title = "TWLDEMO2", .aspect_4_3 = !o.square_pixels, .fullscreen = o.fullscreen, .screenshot_dir = o.capture_dir});
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "twldemo2: %s (--headless runs without a window)\n", e.what());
        return 1;
    }
    pc::Machine machine(o.machine);
    machine.set_front_end(window.get());
    run_program(machine, [&] {
        // Keep the last screen (the messages of a failed start, say) until
        // the user closes the window or presses a key.
        window->program_ended();
        for (;;) machine.idle();
    });
    return 0;
#else
    (void)o;
    std::fprintf(stderr, "twldemo2: built without the window front end; use --headless\n");
    return 1;
#endif
}

}  // namespace

int run(int argc, char** argv) {
    Options o;
    try {
        o = parse_options(std::vector<std::string>(argv + 1, argv + argc), default_data_dir(program_path(argv[0])));
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "twldemo2: %s\n", e.what());
        return 2;
    }
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return o.headless ? run_headless(o) : run_window(o);
}

}  // namespace twl_demo
