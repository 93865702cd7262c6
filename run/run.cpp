// TWLrun: builds the machine and its front end from the command line and runs
// the program on it.
#include <tarnwell/run.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

#include <tarnwell/tarnwell.hpp>

#include "host/headless/headless.h"
#include "run/options.h"
#if TWL_WITH_SDL
#include "host/sdl/window.h"
#endif
#if TWL_WITH_WEB
#include "host/web/web.h"
#endif

namespace twl_run {

namespace {

std::string program_path(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(argv0 ? argv0 : "") : self.string();
}

struct Run {
    void (*program)(void);
    std::string title;  // the window's title
    std::string name;   // for messages: the program file's name
    Options options;

    void fail(const std::string& what) const { std::fprintf(stderr, "%s: %s\n", name.c_str(), what.c_str()); }

    // Runs the program on `machine` until it ends or the machine is switched
    // off; `after` (if any) runs when the program has ended by itself.
    void on(pc::Machine& machine, const std::function<void()>& after = {}) const {
        twl::Program prog(machine);
        try {
            program();
            if (after) after();
        } catch (const pc::PowerOff&) {
        }
    }

    int headless() const {
        const Options& o = options;
        std::unique_ptr<host::HeadlessFrontEnd> screen;
        try {
            screen = std::make_unique<host::HeadlessFrontEnd>(o.script, host::HeadlessFrontEnd::Options{o.capture_dir, o.frames, o.audio_file});
        } catch (const host::ScriptError& e) {
            fail(e.what());
            return 2;
        }
        pc::Machine machine(o.machine);
        machine.set_front_end(screen.get());
        on(machine);
        int status = 0;
        for (const std::string& e : screen->errors()) {
            fail(e);
            status = 1;
        }
        if (!o.hashes_file.empty() && !screen->write_hashes(o.hashes_file)) {
            fail("cannot write " + o.hashes_file);
            status = 1;
        }
        if (!screen->write_audio()) {
            fail("cannot write " + o.audio_file);
            status = 1;
        }
        std::printf("frames %" PRIu64 "\n", screen->frame_count());
        return status;
    }

    int window() const {
#if TWL_WITH_SDL
        const Options& o = options;
        std::unique_ptr<host::SdlFrontEnd> window;
        try {
            window = std::make_unique<host::SdlFrontEnd>(host::SdlFrontEnd::Options{
                .title = title, .aspect_4_3 = !o.square_pixels, .fullscreen = o.fullscreen, .screenshot_dir = o.capture_dir});
        } catch (const std::runtime_error& e) {
            fail(std::string(e.what()) + " (--headless runs without a window)");
            return 1;
        }
        pc::Machine machine(o.machine);
        machine.set_front_end(window.get());
        on(machine, [&] {
            // Keep the last screen (the messages of a failed start, say) until
            // the user closes the window or presses a key.
            window->program_ended();
            for (;;) machine.idle();
        });
        return 0;
#elif TWL_WITH_WEB
        // The page's canvas; the program ends with the page, its last screen
        // stays shown.
        host::WebFrontEnd page;
        pc::MachineConfig cfg = options.machine;
        pc::Machine machine(cfg);
        machine.set_front_end(&page);
        on(machine);
        return 0;
#else
        fail("built without the window front end; use --headless");
        return 1;
#endif
    }
};

}  // namespace

}  // namespace twl_run

int TWLrun(void (*program)(void), const char* title, int argc, char** argv) {
    using namespace twl_run;
    std::string path = program_path(argc > 0 ? argv[0] : nullptr);
    Run run{program, title ? title : "Tarnwell", std::filesystem::path(path).filename().string(), {}};
    try {
        run.options = parse_options(std::vector<std::string>(argv + (argc > 0), argv + argc), default_data_dir(path));
    } catch (const std::invalid_argument& e) {
        run.fail(e.what());
        return 2;
    }
    if (run.options.help) {
        std::fputs(usage(run.name).c_str(), stdout);
        return 0;
    }
    return run.options.headless ? run.headless() : run.window();
}
