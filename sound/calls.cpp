// Text-taking forms of the sound routines, and install from BLASTER.
#include <tarnwell/sound.h>
#include <tarnwell/sound_calls.hpp>

#include <optional>
#include <string>

#include "core/state.h"
#include "pc/machine.h"

namespace twl {

namespace {

int digit_value(char c, int base) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
    return v < base ? v : -1;
}

// The number in up to `digits` digits after the first `letter` of the text;
// nothing when there is no such letter or no digit follows it.
std::optional<int> field(std::string_view text, char letter, int digits, int base) {
    size_t at = text.find(letter);
    if (at == text.npos) return std::nullopt;
    int value = 0, read = 0;
    for (size_t i = at + 1; i < text.size() && read < digits; ++i, ++read) {
        int d = digit_value(text[i], base);
        if (d < 0) break;
        value = value * base + d;
    }
    if (read == 0) return std::nullopt;
    return value;
}

}  // namespace

int16_t TWLinstallsound(int16_t voices, int16_t base, int16_t irq, int16_t dma) {
    if (base == -1 || irq == -1 || dma == -1) {
        const std::string* blaster = machine().dos().getenv("BLASTER");
        if (!blaster || blaster->empty()) return 5;
        auto fill = [&](int16_t& setting, char letter, int digits, int radix) {
            if (setting != -1) return true;
            std::optional<int> v = field(*blaster, letter, digits, radix);
            if (v) setting = int16_t(*v);
            return v.has_value();
        };
        if (!fill(base, 'A', 3, 16) || !fill(irq, 'I', 1, 10) || !fill(dma, 'D', 1, 10)) return 5;
    }
    return ::TWLinstallsound(voices, base, irq, dma);
}

}  // namespace twl

int16_t TWLloadsound(int16_t slot, std::string_view name) { return TWLloadsound(slot, std::string(name).c_str()); }

int16_t TWLloadrawsound(int16_t slot, std::string_view name, uint32_t offset, uint16_t count) {
    return TWLloadrawsound(slot, std::string(name).c_str(), uint16_t(offset >> 16), uint16_t(offset), count);
}
