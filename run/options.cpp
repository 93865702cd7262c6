/*
 * Turns the command line into an Options value with its machine configuration, or throws
 * std::invalid_argument through bad(). parse_options walks the arguments once and hands values to
 * small parsers that check their form and range. Whatever depends on more than one option waits
 * until the walk is over: the headless-only rule, the BLASTER default, the frame limit and the
 * checks of folders and output files. Options can thus come in any order relative to --headless,
 * and a setting given twice mostly keeps its last value.
 */
#include "run/options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "host/output_file.h"

namespace twl_run {

// The defaults and ranges in this text are typed by hand, such as 42000 for
// kDefaultHeadlessFrames, so a change to a default or to a check in parse_options has to be made
// here too.
std::string usage(const std::string& name) {
    return "usage: " + name + " [options]\n"
    "\n"
    "Runs the program in a window, or headless on virtual time.\n"
    "\n"
    "  --headless            no window: virtual time, scripted input\n"
    "  --script FILE         headless input script (see README.md)\n"
    "  --script-text TEXT    the script itself, lines separated by ';'\n"
    "  --frames N            headless: stop after N frames (default 42000, 0: no limit)\n"
    "  --hashes FILE         headless: write the FNV-1a hash of every frame to FILE\n"
    "  --hashes-fast FILE    headless: the same with a hash read eight bytes at a time\n"
    "  --record FILE.gif     headless: record every frame as an animated GIF\n"
    "  --record-every N      headless: record only every N-th frame (2 suits web browsers)\n"
    "  --capture-last FILE   headless: save the last frame as a PNG\n"
    "  --inspect N:FILE.png  headless: save the machine view at frame N as a PNG\n"
    "  --audio FILE          headless: write what the sound card played to FILE (WAV)\n"
    "  --capture-dir DIR     where captures, text dumps and screenshots go (default .)\n"
    "  --square-pixels       window: square pixels instead of the 4:3 picture\n"
    "  --fullscreen          window: start fullscreen (F11 or Alt+Enter toggles)\n"
    "  --record-script FILE  window: write the keys pressed as a headless script\n"
    "\n"
    "The machine:\n"
    "  --no-ems              no expanded-memory manager\n"
    "  --ems-pages N         free expanded-memory pages of 16 KiB (default 512)\n"
    "  --conventional-kb N   free conventional memory of the program, KiB (default 400)\n"
    "  --cpu 8086|286|386    processor (default 386)\n"
    "  --key-repeat MS,RATE  a held key repeats after MS ms, RATE times a second\n"
    "                        (default 500,10.9 as a PC keyboard); off: never\n"
    "  --no-mouse            no mouse driver\n"
    "  --joysticks N         sticks on the game port, 0 to 2 (default 2)\n"
    "  --data DIR            host folder of drive C: (default: the program's data folder)\n"
    "  --no-sound            no sound card\n"
    "  --sb-base HEX         the sound card's base port (default 220)\n"
    "  --sb-irq N            its IRQ, 0..7 (default 7)\n"
    "  --sb-dma N            its DMA channel, 0..3 (default 1)\n"
    "  --sb-version X.YY     its DSP version, 1.00..4.99 (default 3.02)\n"
    "  --blaster TEXT        the BLASTER variable (default: the card's settings,\n"
    "                        e.g. A220 I7 D1 T4; none without a card)\n"
    "  --help                this text\n";
}

namespace {

// Being noreturn lets cpu_model end in a call to it without a return value.
[[noreturn]] void bad(const std::string& what) { throw std::invalid_argument(what); }

uint64_t number(const std::string& option, const std::string& text, uint64_t max) {
    uint64_t v = 0;
    // from_chars skips no spaces and takes no sign for an unsigned type, so " 5", "+5" and "-1"
    // fail. The test of `end` refuses trailing text as in "12x", and a value beyond 64 bits comes
    // back as an error rather than wrapped.
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || err != std::errc() || end != text.data() + text.size() || v > max)
        bad(option + " needs a number from 0 to " + std::to_string(max) + ", not '" + text + "'");
    return v;
}

// The script file: a regular file, opened without waiting (a FIFO is
// refused rather than waited on for a writer).
std::string read_file(const std::string& path) {
    // O_NONBLOCK is what makes opening a FIFO return at once, and O_NOCTTY keeps a terminal given
    // as the path from becoming the controlling one. The type is then checked with fstat on the
    // open descriptor, so the file checked is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) bad("cannot read the script " + path + ": " + std::strerror(errno));
    // Zeroed because st_mode is tested again below even when fstat failed; it then matches no file
    // type.
    struct stat st = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::string text;
    char buf[65536];
    // Stays 0 when the read loop is skipped, so that the n < 0 test further down means a failed
    // read and nothing else.
    ssize_t n = 0;
    while (regular && (n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    ::close(fd);
    // The descriptor is closed before these throws, so a refused script leaks none. A folder can
    // be opened read-only, which is why it is caught here and not at open.
    if (S_ISDIR(st.st_mode)) bad("the script " + path + " is a folder, not a file");
    if (!regular) bad("the script " + path + " is not a regular file");
    if (n < 0) bad("cannot read the script " + path);
    return text;
}

// A folder given on the command line must be one; a path the host refuses
// to look at (a name too long, a folder on the way without search
// permission) is a bad option like a missing one.
void need_folder(const char* what, const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(st)) return;
    const std::string folder = std::string("the ") + what + " folder " + path;
    if (std::filesystem::exists(st)) bad(folder + " is not a folder");
    // These two codes mean that nothing is there and fall through to "does not exist"; others,
    // such as a refused permission, are quoted to the user.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        bad(folder + " cannot be used: " + ec.message());
    bad(folder + " does not exist");
}

// An output file given on the command line: a regular file or a new one in
// a folder that exists, never a FIFO, a device or a folder.
void need_output(const char* option, const std::string& path) {
    // An empty path stands for an option not given, so parse_options can pass every output field
    // without testing it first.
    if (path.empty()) return;
    const std::string why = host::output_problem(path);
    if (!why.empty()) bad(std::string(option) + " " + path + ": " + why);
}

pc::CpuModel cpu_model(const std::string& name) {
    if (name == "8086" || name == "8088") return pc::CpuModel::i8086;
    if (name == "286") return pc::CpuModel::i286;
    if (name == "386") return pc::CpuModel::i386;
    bad("--cpu takes 8086, 286 or 386, not '" + name + "'");
}

uint16_t hex_port(const std::string& option, const std::string& text) {
    unsigned v = 0;
    // Base 16 takes no prefix: "0x220" stops at the x and is refused. "220" gives 220h, while
    // "225" fails the multiple-of-16 test.
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (text.empty() || err != std::errc() || end != text.data() + text.size() || v < 0x200 || v > 0x3F0 || v % 16)
        bad(option + " needs a port from 200 to 3F0 (hex, a multiple of 10), not '" + text + "'");
    return uint16_t(v);
}

// "120:view.png" -> the script line "120 inspect "view.png"".
std::string inspect_event(const std::string& text) {
    const size_t colon = text.find(':');
    // The first colon splits the text, so the file name may itself contain colons. An empty name
    // is refused here, an empty frame by number().
    if (colon == text.npos || colon + 1 == text.size()) bad("--inspect needs FRAME:FILE.png, not '" + text + "'");
    const uint64_t frame = number("--inspect", text.substr(0, colon), UINT64_MAX);
    std::string line = std::to_string(frame) + " inspect \"";
    for (char c : text.substr(colon + 1)) {
        if (c == '\n' || c == '\r') bad("--inspect takes a file name without line breaks");
        // The name stands in quotes on its script line, so a quote or backslash in it is escaped:
        // a"b.png becomes a\"b.png. A line break would cut the script line in two and is refused
        // above.
        if (c == '"' || c == '\\') line += '\\';
        line += c;
    }
    return line + "\"\n";
}

// "3.02" -> 0302h.
uint16_t dsp_version(const std::string& option, const std::string& text) {
    size_t dot = text.find('.');
    // The dot and exactly two digits must remain, so "3.2" is refused instead of being read as
    // 3.02.
    if (dot == text.npos || text.size() - dot != 3) bad(option + " needs a version such as 3.02, not '" + text + "'");
    uint16_t major = uint16_t(number(option, text.substr(0, dot), 4));
    uint16_t minor = uint16_t(number(option, text.substr(dot + 1), 99));
    if (major < 1) bad(option + " needs a version from 1.00 to 4.99, not '" + text + "'");
    // Major in the high byte, minor in the low byte as a binary number, not as decimal digits:
    // "4.13" gives 040Dh.
    return uint16_t(major << 8 | minor);
}

// What a machine's start-up files set for its card: "A220 I7 D1 T4" (T: 3
// for DSP 2.x, 4 for 3.x, 6 for 4.x; 1 for 1.x).
std::string blaster_for(const pc::SoundBlasterConfig& sb) {
    int major = sb.version >> 8;
    int type = major >= 4 ? 6 : major == 3 ? 4 : major == 2 ? 3 : 1;
    char text[40];
    std::snprintf(text, sizeof text, "A%X I%d D%d T%d", sb.base, sb.irq, sb.dma, type);
    return text;
}

// "500,10.9": the delay in milliseconds and the rate a second (up to two
// decimals); "off".
void key_repeat(const std::string& option, const std::string& text, pc::KeyboardConfig& kb) {
    if (text == "off") {
        kb.repeat = false;
        return;
    }
    auto wrong = [&] {
        bad(option + " needs a delay and a rate such as 500,10.9 (ms from 1 to 10000; 0.5 to 100 a second) or off, not '" +
            text + "'");
    };
    const size_t comma = text.find(',');
    // This must precede the substr below: npos + 1 wraps to 0 and would take the whole text as the
    // rate. wrong() does not return, as bad() throws.
    if (comma == text.npos) wrong();
    const std::string rate = text.substr(comma + 1);
    const size_t dot = rate.find('.');
    const std::string whole = rate.substr(0, dot), fraction = dot == rate.npos ? "" : rate.substr(dot + 1);
    // Digits only, at most three before the dot and two after, so the std::stoi calls below can
    // neither throw nor overflow. "10." and ".5" are refused.
    if (whole.empty() || whole.size() > 3 || fraction.size() > 2 || (dot != rate.npos && fraction.empty()) ||
        whole.find_first_not_of("0123456789") != whole.npos || fraction.find_first_not_of("0123456789") != fraction.npos)
        wrong();
    // The rate in hundredths avoids floating point. A single decimal counts tenths: "10.9" gives
    // 1000 + 90 = 1090, "10.05" gives 1005.
    const int hundredths = std::stoi(whole) * 100 + (fraction.empty() ? 0 : std::stoi(fraction) * (fraction.size() == 1 ? 10 : 1));
    if (hundredths < 50 || hundredths > 10000) wrong();
    const uint64_t ms = number(option + " delay", text.substr(0, comma), 10000);
    if (ms == 0) bad(option + " needs a delay of at least 1 ms, not '" + text + "'");
    kb.repeat = true;
    kb.repeat_delay = std::chrono::milliseconds(ms);
    // One second is 100'000'000'000 hundredths of a nanosecond; adding half the divisor rounds to
    // nearest. 1090 gives 91,743,119 ns, about 10.9 repeats a second.
    kb.repeat_period = pc::Nanos((100'000'000'000 + hundredths / 2) / hundredths);
}

}  // namespace

Options parse_options(const std::vector<std::string>& args, const std::string& default_data_dir) {
    Options o;
    bool frames_given = false, headless_only = false;
    std::string data_dir;
    bool blaster_given = false;
    std::string inspections;  // script lines of --inspect, after the script
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        bool has_value = false;
        // Splits --name=value at the first '=', so --data=/a=b has the value /a=b. The value is
        // copied out before the name is cut short.
        if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != name.npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            has_value = true;
        }
        // Without an '=' value this takes the next argument, even one that starts with "--", and
        // moves the outer loop's index past it. Setting has_value makes a further call return the
        // same text.
        auto arg = [&]() -> const std::string& {
            if (!has_value) {
                if (i + 1 == args.size()) bad(name + " needs a value");
                value = args[++i];
                has_value = true;
            }
            return value;
        };
        auto flag = [&] {
            if (has_value) bad(name + " takes no value");
        };
        // --help does not end the walk, so a bad option elsewhere on the line still throws.
        if (name == "--help" || name == "-h") flag(), o.help = true;
        else if (name == "--headless") flag(), o.headless = true;
        else if (name == "--script") o.script = read_file(arg()), headless_only = true;
        else if (name == "--script-text") o.script = arg(), headless_only = true;
        else if (name == "--frames") o.frames = number(name, arg(), UINT64_MAX), frames_given = headless_only = true;
        else if (name == "--hashes" || name == "--hashes-fast") {
            // Both options share hashes_file, so a second one would silently replace the first
            // file and its kind of hash.
            if (!o.hashes_file.empty()) bad("one hash file only: --hashes or --hashes-fast");
            o.hashes_file = arg(), o.hashes_fast = name == "--hashes-fast", headless_only = true;
        }
        else if (name == "--record") o.record_gif = arg(), headless_only = true;
        else if (name == "--record-every") o.record_every = std::max<uint64_t>(number(name, arg(), 1000), 1), headless_only = true;
        else if (name == "--capture-last") o.capture_last = arg(), headless_only = true;
        else if (name == "--inspect") inspections += inspect_event(arg()), headless_only = true;
        else if (name == "--capture-dir") o.capture_dir = arg();
        else if (name == "--square-pixels") flag(), o.square_pixels = true;
        else if (name == "--fullscreen") flag(), o.fullscreen = true;
        else if (name == "--record-script") o.record_script = arg();
        else if (name == "--no-ems") flag(), o.machine.ems.present = false;
        else if (name == "--ems-pages") {
            // LIM 4.0 managers hold at most 32 MiB: 2,048 pages.
            o.machine.ems.free_pages = uint16_t(number(name, arg(), 2048));
            // Keeps the total from falling below the free pages; a smaller free count leaves the
            // total as it is.
            if (o.machine.ems.total_pages < o.machine.ems.free_pages) o.machine.ems.total_pages = o.machine.ems.free_pages;
        } else if (name == "--conventional-kb") o.machine.dos.program_reserve = uint32_t(number(name, arg(), 640) * 1024);
        else if (name == "--cpu") o.machine.cpu = cpu_model(arg());
        else if (name == "--key-repeat") key_repeat(name, arg(), o.machine.keyboard);
        else if (name == "--no-mouse") flag(), o.machine.mouse.installed = false;
        else if (name == "--joysticks") o.machine.gameport.sticks = int(number(name, arg(), 2));
        else if (name == "--data") data_dir = arg();
        else if (name == "--audio") o.audio_file = arg(), headless_only = true;
        else if (name == "--no-sound") flag(), o.machine.sound.present = false;
        else if (name == "--sb-base") o.machine.sound.base = hex_port(name, arg());
        else if (name == "--sb-irq") o.machine.sound.irq = uint8_t(number(name, arg(), 7));
        else if (name == "--sb-dma") o.machine.sound.dma = uint8_t(number(name, arg(), 3));
        else if (name == "--sb-version") o.machine.sound.version = dsp_version(name, arg());
        else if (name == "--blaster") o.machine.dos.environment["BLASTER"] = arg(), blaster_given = true;
        else bad("unknown option '" + args[i] + "' (see --help)");
    }
    // Returns before the checks across options, so help works even when the data folder does not
    // exist.
    if (o.help) return o;
    if (headless_only && !o.headless)
        bad("--script, --script-text, --frames, --hashes, --hashes-fast, --record, --record-every, --capture-last, "
            "--inspect and --audio need --headless");
    // Added after the walk so that a later --script cannot overwrite it. The line break in front
    // keeps a script without a final one from running into the first inspect line.
    if (!inspections.empty()) o.script += "\n" + inspections;
    if (o.headless && !o.record_script.empty()) bad("--record-script records a session in the window, not --headless");
    // Built only now because it needs the final --sb values, whichever order they came in. A
    // --blaster text is kept, even with --no-sound.
    if (!blaster_given && o.machine.sound.present) o.machine.dos.environment["BLASTER"] = blaster_for(o.machine.sound);
    // The flag tells --frames 0, which means no limit, from no --frames at all, since both leave
    // o.frames at 0.
    if (o.headless && !frames_given) o.frames = kDefaultHeadlessFrames;
    // Must be recorded before the default fills data_dir; an empty --data= counts as not given.
    o.data_given = !data_dir.empty();
    if (data_dir.empty()) data_dir = default_data_dir;
    need_folder("data", data_dir);
    need_folder("capture", o.capture_dir);
    need_output("--hashes", o.hashes_file);
    need_output("--record", o.record_gif);
    need_output("--capture-last", o.capture_last);
    need_output("--audio", o.audio_file);
    need_output("--record-script", o.record_script);
    o.data_dir = data_dir;
    o.machine.disk.drives.at(0).host_dir = data_dir;
    o.machine.virtual_time = o.headless;
    return o;
}

}  // namespace twl_run
