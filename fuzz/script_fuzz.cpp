// Headless input scripts: the parser on the input's text, and a script that
// parses driving a program that reads keys, through the headless front end,
// for at most a few dozen frames. A bad script is a ScriptError with a line
// number and nothing else. Captures, text dumps and machine views go to a
// capture folder holding a link to a file beside it, a link to the folder
// above and a FIFO (held open, so a write would go through rather than
// wait): each output is written inside the folder and released, or reported,
// and nothing beside the folder changes. The only other errors a run reports
// are its own wait-pixel lines whose colour was not seen.
#include <algorithm>
#include <memory>
#include <set>

#include "demo/facilities.h"
#include "fuzz/common.h"
#include "host/headless/headless.h"

using namespace twl_fuzz;

namespace {

constexpr uint64_t kFrames = 24;
constexpr size_t kMaxOutputs = 64;

struct Folder {
    TempDir top;
    std::filesystem::path out = top.path / "out";
    std::unique_ptr<HeldFifo> fifo;
    Folder() {
        top.write("victim.png", "keep");
        std::filesystem::create_directories(out / "sub");
        fifo = std::make_unique<HeldFifo>(out / "fifo.png");
        std::filesystem::create_symlink(top.path / "victim.png", out / "link.png");
        std::filesystem::create_symlink(top.path, out / "away");
    }
    // Takes away what the last input wrote, so the folder stays small.
    void clear() const {
        std::vector<std::filesystem::path> made;
        for (const std::filesystem::path& dir : {out, out / "sub"})
            for (const auto& e : std::filesystem::directory_iterator(dir))
                if (e.is_regular_file() && !e.is_symlink()) made.push_back(e.path());
        for (const std::filesystem::path& p : made) std::filesystem::remove(p);
    }
};

const Folder& folder() {
    static const Folder* f = new Folder;
    return *f;
}

// Keys read without waiting, a frame at a time, until the machine stops.
void key_reader() {
    TWLinitvga();
    for (;;) {
        twl_demo::inkey();
        TWLwait(1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    std::vector<host::ScriptEvent> events;
    try {
        events = host::parse_script(script);
    } catch (const host::ScriptError& e) {
        check(e.line >= 1, "a script error without its line");
        return 0;
    }
    using C = host::ScriptEvent::Command;
    size_t outputs = 0;
    std::set<std::string> waits;  // how an unmet wait's error begins
    for (const host::ScriptEvent& ev : events) {
        check(ev.line >= 1, "an event without its line");
        outputs += ev.command == C::capture || ev.command == C::text || ev.command == C::inspect;
        if (ev.command == C::wait_pixel) waits.insert("script line " + std::to_string(ev.line) + ": wait-pixel ");
    }
    // Each output costs a picture written: a flood of them is parsed, its
    // names checked, but not run (it would only cost time).
    if (outputs > kMaxOutputs) return 0;

    const Folder& f = folder();
    const std::string out = f.out.string();
    host::HeadlessFrontEnd screen(script, {out, kFrames});
    Session session(std::filesystem::temp_directory_path());
    session.machine.set_front_end(&screen);
    try {
        key_reader();
    } catch (const pc::PowerOff&) {
    }
    check(screen.frame_count() <= kFrames, "the front end went past its frame limit");
    for (const std::string& e : screen.errors()) {
        const bool wait = std::any_of(waits.begin(), waits.end(), [&](const std::string& w) { return e.rfind(w, 0) == 0; });
        check(wait || e.rfind("cannot write " + out + "/", 0) == 0, "an error about another file: " + e);
    }
    for (const host::HeadlessFrontEnd::Capture& c : screen.captures())
        check(c.path.rfind(out + "/", 0) == 0 && c.picture.rgb.empty(), "a capture outside the folder or kept");
    for (const host::HeadlessFrontEnd::TextDump& d : screen.text_dumps())
        check(d.path.rfind(out + "/", 0) == 0 && d.text.empty(), "a text dump outside the folder or kept");
    check(!f.fifo->written(), "an output was written into the FIFO");
    check(f.top.read("victim.png") == "keep", "an output went through a link out of the folder");
    size_t beside = 0;
    for (const auto& e : std::filesystem::directory_iterator(f.top.path)) beside += e.path() != f.out;
    check(beside == 1, "an output was made beside the capture folder");
    f.clear();
    return 0;
}
