// 8.3 names: what DOS accepts, search templates with `*` and `?`, and the
// short names given to host names that do not fit.
#include <set>

#include "pc/disk_detail.h"

namespace pc::disk_names {

namespace {

// Characters a DOS name may hold (ASCII only; lower case is folded).
bool name_char(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) return false;
    return std::string_view("\"*+,./:;<=>?[\\]|").find(c) == std::string_view::npos;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Fills `field` (8 or 3 characters, space padded) from `part`; `*` fills the
// rest with '?' and ends the field. False for a bad character or a part too long.
bool fill_field(std::string_view part, char* field, size_t width, bool wild) {
    size_t n = 0;
    for (char c : part) {
        if (wild && c == '*') {
            while (n < width) field[n++] = '?';
            return true;
        }
        if (n == width || !(name_char(c) || (wild && c == '?'))) return false;
        field[n++] = upper(c);
    }
    return true;
}

bool split_fields(std::string_view s, std::array<char, 11>& t, bool wild) {
    t.fill(' ');
    size_t dot = s.find('.');
    std::string_view base = s.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    if (base.empty() || ext.find('.') != std::string_view::npos) return false;
    return fill_field(base, t.data(), 8, wild) && fill_field(ext, t.data() + 8, 3, wild);
}

std::string from_fields(const std::array<char, 11>& t) {
    std::string name(t.data(), t.data() + 8);
    name.erase(name.find_last_not_of(' ') + 1);
    std::string ext(t.data() + 8, t.data() + 11);
    ext.erase(ext.find_last_not_of(' ') + 1);
    return ext.empty() ? name : name + "." + ext;
}

std::array<char, 11> fields_of(std::string_view dos) {
    std::array<char, 11> t;
    t.fill(' ');
    if (dos == "." || dos == "..") {
        for (size_t i = 0; i < dos.size(); ++i) t[i] = '.';
        return t;
    }
    split_fields(dos, t, false);
    return t;
}

// Up to `max` name characters of `s`, upper case.
std::string name_chars(std::string_view s, size_t max) {
    std::string out;
    for (char c : s)
        if (out.size() < max && name_char(c)) out += upper(c);
    return out;
}

}  // namespace

std::optional<std::string> normalize(std::string_view s) {
    std::array<char, 11> t;
    if (s.empty() || s.back() == '.' || !split_fields(s, t, false)) return std::nullopt;
    return from_fields(t);
}

bool is_device(std::string_view dos) {
    std::string_view base = dos.substr(0, dos.find('.'));
    for (std::string_view d : {"CON", "NUL", "PRN", "AUX", "CLOCK$", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"})
        if (base == d) return true;
    return false;
}

std::optional<std::array<char, 11>> search_template(std::string_view mask) {
    if (mask == "." || mask == "..") return fields_of(mask);
    std::array<char, 11> t;
    if (mask.empty() || !split_fields(mask, t, true)) return std::nullopt;
    return t;
}

bool matches(const std::array<char, 11>& tmpl, std::string_view dos) {
    std::array<char, 11> e = fields_of(dos);
    for (size_t i = 0; i < 11; ++i)
        if (tmpl[i] != '?' && tmpl[i] != e[i]) return false;
    return true;
}

std::vector<std::string> short_names(const std::vector<std::string>& host) {
    std::vector<std::string> out(host.size());
    std::set<std::string> taken;
    for (size_t i = 0; i < host.size(); ++i) {
        // A host file named like a device is reached under a short name.
        auto fit = normalize(host[i]);
        if (fit && !is_device(*fit) && taken.insert(*fit).second) out[i] = *fit;
    }
    for (size_t i = 0; i < host.size(); ++i) {
        if (!out[i].empty()) continue;
        std::string_view h = host[i];
        h.remove_prefix(std::min(h.find_first_not_of('.'), h.size()));
        size_t dot = h.rfind('.');
        std::string base = name_chars(h.substr(0, dot), 6);
        std::string ext = dot == std::string_view::npos ? std::string() : name_chars(h.substr(dot + 1), 3);
        if (base.empty()) base = "_";
        // A free number exists among the first host.size() + 1.
        for (size_t n = 1;; ++n) {
            std::string tail = "~" + std::to_string(n);
            std::string cand = base.substr(0, 8 - std::min<size_t>(tail.size(), 7)) + tail;
            if (!ext.empty()) cand += "." + ext;
            if (taken.insert(cand).second) {
                out[i] = cand;
                break;
            }
        }
    }
    return out;
}

}  // namespace pc::disk_names
