/*
 * Turns script text into a list of ScriptEvents and checks each one while parsing, so a bad event
 * stops the run before it starts. parse_script cuts the text into lines, split_words cuts each
 * line into the words of one event after another, and then parse_when reads word 0 and
 * parse_command reads word 1 and what follows. parse_command looks the command up in kCommands and
 * hands the device and wait-pixel commands to parsers of their own. An error leaves as a
 * ScriptError carrying the line number, so the caller gets either the whole list or none of it.
 */
#include "host/headless/script.h"

#include <charconv>
#include <optional>

#include "host/output_file.h"

namespace host {

namespace {

// '\r' counts as a space, so a script with CRLF line ends parses like one with plain newlines.
bool space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits one event off a line into words, from `i` up to a ';' (then `i` is
// just past it) or the end of the line (then `i` is npos). "Quoted words" may
// hold spaces and the escapes \" \\ \n \t. A word starting with # begins a
// comment that runs to the end of the line.
std::vector<std::string> split_words(std::string_view line, int number, size_t& i) {
    // The list comes back empty for a blank line, a comment or a stray ';', which parse_script
    // skips.
    std::vector<std::string> words;
    while (true) {
        while (i < line.size() && space(line[i])) ++i;
        // '#' is tested only where a word starts, so a#b stays one word. The npos also ends the
        // caller's loop over the line, so a ';' inside a comment starts no event.
        if (i == line.size() || line[i] == '#') {
            i = line.npos;
            break;
        }
        if (line[i] == ';') {
            ++i;
            break;
        }
        std::string word;
        // A quote is special only at the start of a word, and its closing quote ends the word even
        // with no space after it. "" gives an empty word, which still counts as an argument.
        if (line[i] == '"') {
            ++i;
            while (true) {
                if (i == line.size()) throw ScriptError(number, "unterminated quote");
                char c = line[i++];
                if (c == '"') break;
                // An escape other than \n and \t yields the character after the backslash. A
                // backslash that ends the line is kept, and the next turn then throws for the
                // missing quote.
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
                word += c;
            }
        } else {
            while (i < line.size() && !space(line[i]) && line[i] != ';') word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return words;
}

// The empty string is refused, which makes parse_when reject times such as .5s and 1.s.
bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "120" (a frame) or "1.5s", "250ms", "800us" (a virtual time).
void parse_when(std::string_view word, ScriptEvent& ev) {
    if (all_digits(word)) {
        // The word is known to be digits, so the one error left is a value beyond 64 bits.
        auto [end, err] = std::from_chars(word.data(), word.data() + word.size(), ev.frame);
        if (err != std::errc()) throw ScriptError(ev.line, "frame number too large: " + std::string(word));
        return;
    }
    // A unit of 0 marks a missing or unknown suffix and is refused below.
    int64_t unit = 0;
    // 1.5s splits into the number 1.5 and the suffix s. A second dot lands in the fraction, where
    // all_digits refuses it.
    size_t digits = word.find_first_not_of("0123456789.");
    std::string_view number = word.substr(0, digits), suffix = digits == word.npos ? "" : word.substr(digits);
    if (suffix == "s") unit = 1'000'000'000;
    else if (suffix == "ms") unit = 1'000'000;
    else if (suffix == "us") unit = 1'000;
    size_t dot = number.find('.');
    std::string_view whole = number.substr(0, dot), fraction = dot == number.npos ? "" : number.substr(dot + 1);
    // Nine whole digits at most keep the sum in range: 999,999,999 s is just under 10^18 ns, and
    // an int64_t holds about 9.2 * 10^18.
    if (unit == 0 || !all_digits(whole) || (dot != number.npos && !all_digits(fraction)) || whole.size() > 9)
        throw ScriptError(ev.line, "expected a frame number or a time such as 1.5s or 250ms: " + std::string(word));
    int64_t ns = 0;
    for (char c : whole) ns = ns * 10 + (c - '0');
    ns *= unit;
    // Each fraction digit is worth a tenth of the one before, without floating point: 1.5s is
    // 1,000,000,000 + 5 * 100,000,000 ns. Once place reaches 0, further digits add nothing, so
    // 1.2345us becomes 1234 ns.
    int64_t place = unit;
    for (char c : fraction) {
        place /= 10;
        ns += (c - '0') * place;
    }
    ev.at_time = true;
    ev.time = pc::Nanos{ns};
}

struct CommandName {
    const char* name;
    ScriptEvent::Command command;
};
// Read in both directions: parse_command finds a command by its name, command_name a name by its
// command. Names must match exactly, case included.
constexpr CommandName kCommands[] = {
    {"press", ScriptEvent::Command::press},     {"release", ScriptEvent::Command::release},
    {"tap", ScriptEvent::Command::tap},         {"type", ScriptEvent::Command::type},
    {"capture", ScriptEvent::Command::capture}, {"text", ScriptEvent::Command::text},
    {"inspect", ScriptEvent::Command::inspect}, {"quit", ScriptEvent::Command::quit},
    {"wait-pixel", ScriptEvent::Command::wait_pixel},
    {"mouse-to", ScriptEvent::Command::mouse_to},         {"mouse-by", ScriptEvent::Command::mouse_by},
    {"mouse-press", ScriptEvent::Command::mouse_press},   {"mouse-release", ScriptEvent::Command::mouse_release},
    {"stick", ScriptEvent::Command::stick},               {"stick-press", ScriptEvent::Command::stick_press},
    {"stick-release", ScriptEvent::Command::stick_release},
};

// A whole number within lo..hi.
int parse_number(const std::string& word, int lo, int hi, int line) {
    int v = 0;
    // from_chars takes a minus sign but no plus, so a leading '+' is stepped over here.
    const char* first = word.data() + (word.size() > 1 && word[0] == '+' ? 1 : 0);
    auto [end, err] = std::from_chars(first, word.data() + word.size(), v);
    // Comparing `end` refuses trailing characters, as in 12x; `err` covers words without a number
    // and values too large for an int.
    if (err != std::errc() || end != word.data() + word.size() || v < lo || v > hi)
        throw ScriptError(line, "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ": " + word);
    return v;
}

// The mouse and stick commands: their numbers, checked.
void parse_device_command(const std::vector<std::string>& words, ScriptEvent& ev) {
    using C = ScriptEvent::Command;
    // The number of words after the command. Checking it first is what lets the cases below index
    // `words` without further tests.
    const size_t wanted = ev.command == C::mouse_press || ev.command == C::mouse_release ? 1
                          : ev.command == C::stick                                     ? 3
                                                                                       : 2;
    if (words.size() != 2 + wanted)
        throw ScriptError(ev.line, words[1] + " takes " + std::to_string(wanted) + (wanted == 1 ? " word" : " words"));
    const int line = ev.line;
    switch (ev.command) {
        case C::mouse_to:
        case C::mouse_by:
            for (int i = 0; i < 2; ++i) ev.values[i] = parse_number(words[2 + i], -32768, 32767, line);
            break;
        case C::mouse_press:
        case C::mouse_release:
            if (words[2] == "left") ev.values[0] = 1;
            else if (words[2] == "right") ev.values[0] = 2;
            else throw ScriptError(line, "expected left or right: " + words[2]);
            break;
        case C::stick:
            ev.values[0] = parse_number(words[2], 0, 1, line);
            for (int i = 1; i < 3; ++i) ev.values[i] = parse_number(words[2 + i], -100, 100, line);
            break;
        default:  // stick-press, stick-release
            ev.values[0] = parse_number(words[2], 0, 1, line);
            ev.values[1] = parse_number(words[3], 0, 1, line);
            break;
    }
}

// The file of a capture, text dump or machine view: one inside the capture
// folder (no absolute name, no ".." leading out).
void check_output_name(const std::string& command, const ScriptEvent& ev) {
    // An empty argument means that no file was named, so there is nothing to check.
    if (!ev.argument.empty() && !names_a_file_inside(ev.argument))
        throw ScriptError(ev.line, command + " names a file outside the capture folder: " + ev.argument);
}

// X Y COLOUR [FRAMES]: a place on the 320x200 screen, an index or 0xRRGGBB,
// and at most how many frames to wait.
void parse_wait_pixel(const std::vector<std::string>& words, ScriptEvent& ev) {
    // The time and the command count too: five words without FRAMES, six with it.
    if (words.size() < 5 || words.size() > 6) throw ScriptError(ev.line, "wait-pixel takes X Y COLOUR [FRAMES]");
    ev.values[0] = parse_number(words[2], 0, 319, ev.line);
    ev.values[1] = parse_number(words[3], 0, 199, ev.line);
    const std::string& colour = words[4];
    if (colour.size() > 2 && colour[0] == '0' && (colour[1] == 'x' || colour[1] == 'X')) {
        unsigned rgb = 0;
        auto [end, err] = std::from_chars(colour.data() + 2, colour.data() + colour.size(), rgb, 16);
        // Exactly six hex digits are required, so 0xFFF is refused instead of being read as
        // 0x000FFF.
        if (colour.size() != 8 || err != std::errc() || end != colour.data() + colour.size())
            throw ScriptError(ev.line, "expected a colour index or one such as 0xFC5400: " + colour);
        // The flag lies above the 24 colour bits and tells a shown colour from an index: 0x000005
        // is stored as 0x1000005, index 5 as plain 5.
        ev.values[2] = ScriptEvent::kShownColour | int(rgb);
    } else {
        ev.values[2] = parse_number(colour, 0, 255, ev.line);
    }
    // FRAMES starts at 1 because a stored 0 means no limit, which is what leaving the word out
    // gives.
    if (words.size() == 6) ev.within = uint64_t(parse_number(words[5], 1, 1'000'000'000, ev.line));
}

void parse_command(const std::vector<std::string>& words, ScriptEvent& ev) {
    const CommandName* found = nullptr;
    for (const CommandName& c : kCommands)
        if (words[1] == c.name) found = &c;
    if (!found) throw ScriptError(ev.line, "unknown command: " + words[1]);
    ev.command = found->command;
    using C = ScriptEvent::Command;
    // This relies on the order of the Command enum: mouse_to and everything after it are device
    // commands. A new command of another kind must be placed before mouse_to.
    if (ev.command >= C::mouse_to) return parse_device_command(words, ev);
    if (ev.command == C::wait_pixel) return parse_wait_pixel(words, ev);
    const bool needs_key = ev.command == C::press || ev.command == C::release || ev.command == C::tap;
    // Five words are time, inspect, file, X and Y, so a pointer needs the file word as well; ""
    // serves when no file is wanted.
    if (ev.command == C::inspect && words.size() == 5) {
        // A pointer over the view at X Y: the read-out of what is under it.
        ev.values[0] = parse_number(words[3], 0, 32767, ev.line);
        ev.values[1] = parse_number(words[4], 0, 32767, ev.line);
        // Marks the pointer as given, since 0,0 is a valid place and also the default.
        ev.values[2] = 1;
        ev.argument = words[2];
        return check_output_name(words[1], ev);
    }
    // The limit includes the time and the command, leaving quit no argument and the others one. A
    // text with spaces must therefore be quoted.
    const size_t max_words = ev.command == C::quit ? 2 : 3;
    if (words.size() > max_words) throw ScriptError(ev.line, "too many words after " + words[1]);
    if ((needs_key || ev.command == C::type) && words.size() < 3)
        throw ScriptError(ev.line, words[1] + " needs " + (needs_key ? "a key" : "a text"));
    if (words.size() == 3) ev.argument = words[2];
    if (ev.command == C::capture || ev.command == C::text || ev.command == C::inspect) check_output_name(words[1], ev);
    if (needs_key) {
        // The name is resolved here, so an unknown key fails at parsing and not in the middle of a
        // run.
        std::optional<Key> key = key_by_name(ev.argument);
        if (!key) throw ScriptError(ev.line, "unknown key: " + ev.argument);
        ev.key = *key;
    }
    // The keys found are not stored; this pass just makes sure that each character has one. The
    // cast to uint8_t reports bytes above 127 as 128..255 instead of as negative numbers.
    if (ev.command == C::type)
        for (char c : ev.argument)
            if (!key_for_char(c)) throw ScriptError(ev.line, "no key types character " + std::to_string(uint8_t(c)));
}

}  // namespace

const char* command_name(ScriptEvent::Command command) {
    for (const CommandName& c : kCommands)
        if (c.command == command) return c.name;
    return "?";
}

// A time is cut to whole microseconds whatever unit the script used: 1.5s reads 1500000us.
std::string when_text(const ScriptEvent& ev) {
    if (!ev.at_time) return "frame " + std::to_string(ev.frame);
    return std::to_string(ev.time.count() / 1000) + "us";
}

std::vector<ScriptEvent> parse_script(std::string_view script) {
    std::vector<ScriptEvent> events;
    int number = 0;
    while (!script.empty()) {
        size_t end = script.find('\n');
        std::string_view line = script.substr(0, end);
        // A last line without a newline leaves an empty view, which ends the loop.
        script = end == script.npos ? std::string_view{} : script.substr(end + 1);
        ++number;
        // split_words moves `pos` past each event and sets it to npos at the end of the line, so
        // events separated by ';' share one line number.
        for (size_t pos = 0; pos != line.npos;) {
            std::vector<std::string> words = split_words(line, number, pos);
            if (words.empty()) continue;
            if (words.size() < 2) throw ScriptError(number, "expected <when> <command>");
            ScriptEvent ev;
            // Set before the parsers run, because they take the line for their errors from the
            // event.
            ev.line = number;
            parse_when(words[0], ev);
            parse_command(words, ev);
            events.push_back(std::move(ev));
        }
    }
    return events;
}

}  // namespace host
