// The command line of a program run by TWLrun: arguments from the input (cut
// at zero bytes, "~/" at the start standing for a folder of the target's own
// that holds a data folder and a script) read by the option parser. A bad command line is std::invalid_argument
// (the "bad option" message and status 2), never any other exception; good
// options give a machine that starts and a script that parses.
#include "fuzz/common.h"
#include "host/headless/headless.h"
#include "run/options.h"

using namespace twl_fuzz;

namespace {

// The folder "~/" names: data/ and demo.txt.
const TempDir& home() {
    static const TempDir* folder = [] {
        auto* f = new TempDir;
        f->write("data/README.TXT", "data");
        f->write("demo.txt", "10 tap Enter\n20 capture\n30 quit\n");
        return f;
    }();
    return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TempDir& folder = home();
    std::vector<std::string> args;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        size_t end = std::min(rest.find('\0'), rest.size());
        std::string arg(rest.substr(0, end));
        if (arg.rfind("~/", 0) == 0) arg = folder.path.string() + arg.substr(1);
        args.push_back(std::move(arg));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }

    twl_run::Options o;
    try {
        o = twl_run::parse_options(args, (folder.path / "data").string());
    } catch (const std::invalid_argument& e) {
        check(*e.what() != 0, "a bad option without a message");
        return 0;
    }
    if (o.help) return 0;
    check(std::filesystem::is_directory(o.data_dir), "the data folder is not a folder");
    check(o.machine.ems.free_pages <= o.machine.ems.total_pages, "more free expanded memory than there is");
    try {
        host::HeadlessFrontEnd screen(o.script, {"", 1});
    } catch (const host::ScriptError&) {
    }
    pc::Machine machine(o.machine);
    twl::Program program(machine);
    const int16_t started = TWLinit(4, 0);
    check(started >= 0 && started <= 3, "TWLinit gave " + std::to_string(started));
    TWLclose();
    return 0;
}
