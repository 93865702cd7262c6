// The command line of a program run by TWLrun: arguments from the input (cut
// at zero bytes, "~/" at the start standing for a folder of the target's own
// that holds a data folder, a script and odd places to write to) read by the
// option parser. A bad command line is std::invalid_argument (the "bad
// option" message and status 2), never any other exception; a card at a
// base another device holds is a PortConflict naming both; good options give
// a machine that starts, and a short headless run whose outputs (those that
// name the target's folder) are written without waiting on the FIFO there,
// never into it, and never through the link that leads out of the folder.
#include <algorithm>
#include <memory>

#include "fuzz/common.h"
#include "host/headless/headless.h"
#include "host/png_writer.h"
#include "run/options.h"

using namespace twl_fuzz;

namespace {

constexpr uint64_t kFrames = 8;

// The folder "~/" names: data/, demo.txt, and out/ with a FIFO (held open,
// so that a write would go through rather than wait), a folder and a link
// to a file beside the folder.
struct Home {
    TempDir folder;
    std::filesystem::path victim = folder.path / "victim.png";
    std::unique_ptr<HeldFifo> fifo;
    Home() {
        folder.write("data/README.TXT", "data");
        folder.write("demo.txt", "10 tap Enter\n20 capture\n30 quit\n");
        folder.write("out/folder/x", "x");
        folder.write("victim.png", "keep");
        const std::filesystem::path out = folder.path / "out";
        fifo = std::make_unique<HeldFifo>(out / "fifo");
        std::filesystem::create_symlink(victim, out / "link.png");
    }
    bool inside(const std::string& path) const { return path.rfind(folder.path.string() + "/", 0) == 0; }
};

const Home& home() {
    static const Home* h = new Home;
    return *h;
}

// A program that starts the library and shows frames until switched off;
// what TWLinit gave, -1 if the machine was off first.
int shows_frames() {
    int started = -1;
    try {
        started = TWLinit(4, 0);
        if (started == 0) TWLinitvga();
        for (;;) TWLwait(1);
    } catch (const pc::PowerOff&) {
    }
    return started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Home& h = home();
    std::vector<std::string> args;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        size_t end = std::min(rest.find('\0'), rest.size());
        std::string arg(rest.substr(0, end));
        if (arg.rfind("~/", 0) == 0) arg = h.folder.path.string() + arg.substr(1);
        args.push_back(std::move(arg));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }

    twl_run::Options o;
    try {
        o = twl_run::parse_options(args, (h.folder.path / "data").string());
    } catch (const std::invalid_argument& e) {
        check(*e.what() != 0, "a bad option without a message");
        return 0;
    }
    if (o.help) return 0;
    check(std::filesystem::is_directory(o.data_dir), "the data folder is not a folder");
    check(o.machine.ems.free_pages <= o.machine.ems.total_pages, "more free expanded memory than there is");
    std::unique_ptr<pc::Machine> machine;
    try {
        machine = std::make_unique<pc::Machine>(o.machine);
    } catch (const pc::PortConflict& e) {
        check(std::string(e.what()).find("the sound card's ports") == 0, std::string("a conflict of ") + e.what());
        return 0;
    }

    // The run writes only into the target's own folder.
    for (std::string* out : {&o.hashes_file, &o.record_gif, &o.capture_last, &o.audio_file})
        if (!h.inside(*out)) out->clear();
    if (!h.inside(o.capture_dir + "/")) o.capture_dir = (h.folder.path / "out").string();
    std::unique_ptr<host::HeadlessFrontEnd> screen;
    try {
        screen = std::make_unique<host::HeadlessFrontEnd>(
            o.script, host::HeadlessOptions{.capture_dir = o.capture_dir,
                                            .max_frames = std::clamp<uint64_t>(o.frames, 1, kFrames),
                                            .audio_path = o.audio_file,
                                            .record_gif = o.record_gif,
                                            .record_every = o.record_every});
    } catch (const host::ScriptError& e) {
        check(e.line >= 1, "a script error without its line");
        screen = std::make_unique<host::HeadlessFrontEnd>("", host::HeadlessOptions{.capture_dir = o.capture_dir,
                                                                                    .max_frames = kFrames});
    }
    machine->set_front_end(screen.get());
    {
        twl::Program program(*machine);
        const int started = shows_frames();
        check(started >= -1 && started <= 3, "TWLinit gave " + std::to_string(started));
    }  // the machine is off: nothing more runs on it
    screen->end(machine->clock().now());
    if (!o.capture_last.empty()) {
        host::Picture last = screen->picture();
        if (!last.rgb.empty()) host::write_png(o.capture_last, last.rgb.data(), last.width, last.height);
    }
    if (!o.hashes_file.empty()) screen->write_hashes(o.hashes_file);
    screen->write_audio();
    check(!h.fifo->written(), "an output was written into the FIFO");
    // The command line may name the link itself (its own choice); a
    // script's captures may not lead through it.
    bool named = false;
    for (const std::string* out : {&o.hashes_file, &o.record_gif, &o.capture_last, &o.audio_file}) {
        std::error_code ec;
        named |= !out->empty() && std::filesystem::weakly_canonical(*out, ec) == h.victim;
    }
    if (named) h.folder.write("victim.png", "keep");
    check(h.folder.read("victim.png") == "keep", "a capture went through the link out of the capture folder");
    return 0;
}
