// TWLrun: builds the machine and its front end from the command line and runs
// the program on it.
#include <tarnwell/run.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

#include <tarnwell/program.hpp>
#include <tarnwell/run.hpp>
#include <tarnwell/tarnwell.hpp>

#include "host/headless/headless.h"
#include "host/png_writer.h"
#include "run/data_files.h"
#include "run/options.h"
#if TWL_WITH_SDL
#include "host/sdl/window.h"
#endif
#if TWL_WITH_WEB
#include "host/web/web.h"
#endif

namespace twl_run {

namespace {

// The program's file, for its name in messages and the folders its data is
// looked for in. In the browser build /proc/self/exe is node itself (or
// nothing on a page), so there it is argv[0]: the script node runs, its
// ".js" left off, or the program's name that the page gives.
std::string program_path(const char* argv0) {
#ifdef __EMSCRIPTEN__
    std::filesystem::path script(argv0 ? argv0 : "");
    if (script.extension() == ".js") script.replace_extension();
    return script.string();
#else
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(argv0 ? argv0 : "") : self.string();
#endif
}

struct Run {
    std::function<int()> program;
    std::string title;  // the window's title
    std::string name;   // for messages: the program file's name
    Options options;

    // Only prints to stderr; the caller decides whether the run goes on and what it returns.
    void fail(const std::string& what) const { std::fprintf(stderr, "%s: %s\n", name.c_str(), what.c_str()); }

    // The machine the options describe, built before any front end or
    // output file; nullptr, after saying why, when its devices do not fit
    // together (a card at a base another device's ports are at).
    std::unique_ptr<pc::Machine> build_machine() const {
        try {
            return std::make_unique<pc::Machine>(options.machine);
        } catch (const pc::PortConflict& e) {
            fail(std::string("cannot build this machine: ") + e.what());
            return nullptr;
        }
    }

    // Runs the program on `machine` until it ends or the machine is switched
    // off; `after` (if any) runs with its result when the program has ended
    // by itself. Returns the program's result, 0 when the machine was
    // switched off first.
    int on(pc::Machine& machine, const std::function<void(int)>& after = {}) const {
        twl::Program prog(machine);
        int status = 0;
        try {
            status = program();
            if (after) after(status);
        } catch (const pc::PowerOff&) {
        }
        return status;
    }

    // A headless run nobody asked to keep anything of: the last text screen,
    // or where to look next time.
    void show_unwatched(const host::HeadlessFrontEnd& screen) const {
        // The empty test comes first, so frame() is asked only of a frame that exists.
        if (!screen.last_frame().empty() && screen.last_frame().frame().text_mode) {
            std::string text = screen.text_screen();
            // Drops the blank lines at the end. For text made only of newlines the search gives
            // npos, and npos + 1 wraps to 0, so everything is erased.
            text.erase(text.find_last_not_of('\n') + 1);
            std::printf("%s\n", text.c_str());
        } else {
            fail("nothing kept of this run; --capture-last FILE.png, --record FILE.gif or a script's captures "
                 "keep what it showed");
        }
    }

    // A headless run that asks to keep nothing: its last text screen is shown.
    bool unwatched() const {
        const Options& o = options;
        return o.script.empty() && o.hashes_file.empty() && o.record_gif.empty() && o.capture_last.empty() &&
               o.audio_file.empty();
    }

    int headless() const {
        const Options& o = options;
        std::unique_ptr<pc::Machine> built = build_machine();
        if (!built) return 2;
        pc::Machine& machine = *built;
        std::unique_ptr<host::HeadlessFrontEnd> screen;
        try {
            screen = std::make_unique<host::HeadlessFrontEnd>(
                o.script, host::HeadlessFrontEnd::Options{.capture_dir = o.capture_dir,
                                                          .max_frames = o.frames,
                                                          .audio_path = o.audio_file,
                                                          .record_gif = o.record_gif,
                                                          .record_every = o.record_every,
                                                          .hash = o.hashes_file.empty() ? host::FrameHash::none
                                                                  : o.hashes_fast       ? host::FrameHash::word
                                                                                        : host::FrameHash::fnv1a,
                                                          .keep_last = !o.capture_last.empty() || unwatched()});
        } catch (const host::ScriptError& e) {
            fail(e.what());
            return 2;
        }
        machine.set_front_end(screen.get());
        int result = on(machine);
        for (const std::string& late : screen->end(machine.clock().now())) fail(late);
        int status = 0;
        if (!o.capture_last.empty()) {
            host::Picture last = screen->picture();
            if (last.rgb.empty() || !host::write_png(o.capture_last, last.rgb.data(), last.width, last.height)) {
                fail("cannot write " + o.capture_last);
                status = 1;
            }
        }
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
        if (unwatched()) show_unwatched(*screen);
        return result != 0 ? result : status;
    }

    int window() const {
#if TWL_WITH_SDL || TWL_WITH_WEB
        std::unique_ptr<pc::Machine> built = build_machine();
        if (!built) return 2;
        pc::Machine& machine = *built;
#endif
#if TWL_WITH_SDL
        const Options& o = options;
        std::unique_ptr<host::ScriptWriter> script;
        if (!o.record_script.empty()) {
            script = std::make_unique<host::ScriptWriter>(o.record_script);
            if (!script->ok()) {
                fail("cannot write " + o.record_script);
                return 1;
            }
        }
        std::unique_ptr<host::SdlFrontEnd> window;
        try {
            window = std::make_unique<host::SdlFrontEnd>(host::SdlFrontEnd::Options{.title = title,
                                                                                    .aspect_4_3 = !o.square_pixels,
                                                                                    .fullscreen = o.fullscreen,
                                                                                    .screenshot_dir = o.capture_dir,
                                                                                    .record_script = script.get()});
        } catch (const std::runtime_error& e) {
            fail(std::string(e.what()) + " (--headless runs without a window)");
            return 1;
        }
        machine.set_front_end(window.get());
        return on(machine, [&](int status) {
            // A program that ended well closes its window at once; one that
            // failed keeps its last screen (the messages of a failed start,
            // say) until the user closes the window or presses a key.
            if (status == 0) return;
            window->program_ended();
            for (;;) machine.idle();
        });
#elif TWL_WITH_WEB
        // The page's canvas; the program ends with the page, its last screen
        // stays shown.
        host::WebFrontEnd page(title);
        machine.set_front_end(&page);
        return on(machine);
#else
        fail("built without the window front end; use --headless");
        return 1;
#endif
    }
};

}  // namespace

}  // namespace twl_run

int twl::run(const std::function<int()>& program, std::string_view title, int argc, char** argv, const RunSetup& setup) {
    using namespace twl_run;
    std::string path = program_path(argc > 0 ? argv[0] : nullptr);
    Run run{program, title.empty() ? "Tarnwell" : std::string(title), std::filesystem::path(path).filename().string(), {}};
    std::vector<std::filesystem::path> search = data_search_path(path, setup.installed_data);
    DataChoice data = setup.data_files.empty() ? DataChoice{default_data_folder(path, setup.installed_data), {}}
                                               : choose_data_folder(search, setup.data_files);
    try {
        run.options = parse_options(std::vector<std::string>(argv + (argc > 0), argv + argc), data.folder.string());
    } catch (const std::invalid_argument& e) {
        run.fail(e.what());
        return 2;
    }
    if (run.options.help) {
        std::fputs(usage(run.name).c_str(), stdout);
        return 0;
    }
    if (run.options.data_given) {
        search = {run.options.data_dir};
        data = choose_data_folder(search, setup.data_files);
    }
    for (const std::string& line : missing_messages(data, search)) run.fail(line);
    return run.options.headless ? run.headless() : run.window();
}

int TWLrun(void (*program)(void), const char* title, int argc, char** argv) {
    // The comma expression runs the void program and yields 0 as its result. A null title becomes
    // empty, which twl::run replaces by its own default.
    return twl::run([program] { return program(), 0; }, title ? title : "", argc, argv);
}

uint16_t TWLrunkey(void) {
    pc::Bios& bios = twl::machine().bios();
    // Peeks first, so key_read is called only when a key is waiting; 0 means there was none.
    return bios.key_peek() ? bios.key_read() : 0;
}
