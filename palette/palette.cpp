// The palette: colours and whole palettes through the DAC ports, the nearest
// colour, and fades of one unit per component per vertical retrace.
#include <tarnwell/core.h>
#include <tarnwell/palette.h>

#include "core/state.h"
#include "pc/machine.h"

namespace twl {

namespace {

constexpr uint16_t kDacReadIndex = 0x3C7;   // then 3C9h gives red, green, blue
constexpr uint16_t kDacWriteIndex = 0x3C8;  // then 3C9h takes red, green, blue
constexpr uint16_t kDacData = 0x3C9;

// One fade pass: every component of every colour moves one unit toward its
// target (target(c, k) for colour c, component k) and every colour is
// rewritten. Targets are cut to the DAC's six bits, so the value read back
// always reaches the target and every fade ends. Returns the number of
// components that moved.
template <class Target>
int fade_pass(Target target) {
    pc::Machine& m = machine();
    TWLwait(1);  // start of the next vertical retrace
    int changed = 0;
    for (int c = 0; c < 256; ++c) {
        m.out(kDacReadIndex, uint8_t(c));
        int8_t now[3];
        for (int8_t& v : now) v = int8_t(m.in(kDacData));
        m.out(kDacWriteIndex, uint8_t(c));
        for (int k = 0; k < 3; ++k) {
            int8_t goal = int8_t(target(c, k) & 63);
            int8_t v = now[k];
            if (v > goal) --v, ++changed;
            else if (v < goal) ++v, ++changed;
            m.out(kDacData, uint8_t(v));
        }
    }
    return changed;
}

auto toward_palette(const uint8_t* pal) {
    return [pal](int c, int k) { return pal[3 * c + k]; };
}

auto toward_colour(int16_t red, int16_t green, int16_t blue) {
    return [=](int, int k) { return uint8_t(k == 0 ? red : k == 1 ? green : blue); };
}

// |a - b| in 16-bit arithmetic, as the dominance test compares it.
int16_t distance16(int16_t a, int16_t b) {
    int16_t d = int16_t(a - b);
    return d < 0 ? int16_t(-d) : d;
}

}  // namespace

}  // namespace twl

using namespace twl;

void TWLsetcol(int16_t colour, int16_t red, int16_t green, int16_t blue) {
    pc::Machine& m = machine();
    m.out(kDacWriteIndex, uint8_t(colour));
    m.out(kDacData, uint8_t(red));
    m.out(kDacData, uint8_t(green));
    m.out(kDacData, uint8_t(blue));
}

void TWLgetcol(int16_t colour, int16_t* red, int16_t* green, int16_t* blue) {
    pc::Machine& m = machine();
    m.out(kDacReadIndex, uint8_t(colour));
    *red = m.in(kDacData);
    *green = m.in(kDacData);
    *blue = m.in(kDacData);
}

int16_t TWLfindcol(int16_t red, int16_t green, int16_t blue) {
    pc::Machine& m = machine();
    int16_t best[3] = {64, 64, 64};
    const int16_t want[3] = {red, green, blue};
    int16_t result = 0;
    m.out(kDacReadIndex, 0);
    for (int16_t c = 0; c < 256; ++c) {
        int16_t d[3];
        for (int k = 0; k < 3; ++k) d[k] = distance16(m.in(kDacData), want[k]);
        if (d[0] <= best[0] && d[1] <= best[1] && d[2] <= best[2]) {
            result = c;
            for (int k = 0; k < 3; ++k) best[k] = d[k];
        }
    }
    return result;
}

void TWLsetpal(const uint8_t* palette) {
    pc::Machine& m = machine();
    m.out(kDacWriteIndex, 0);
    for (int i = 0; i < 768; ++i) m.out(kDacData, palette[i]);
}

void TWLgetpal(uint8_t* palette) {
    pc::Machine& m = machine();
    m.out(kDacReadIndex, 0);
    for (int i = 0; i < 768; ++i) palette[i] = m.in(kDacData);
}

void TWLclearpal(void) {
    pc::Machine& m = machine();
    m.out(kDacWriteIndex, 0);
    for (int i = 0; i < 768; ++i) m.out(kDacData, 0);
}

void TWLfadein(const uint8_t* palette) {
    while (fade_pass(toward_palette(palette)) != 0) {}
}

void TWLfadeinstep(const uint8_t* palette) { fade_pass(toward_palette(palette)); }

void TWLfadeto(int16_t red, int16_t green, int16_t blue) {
    while (fade_pass(toward_colour(red, green, blue)) != 0) {}
}

void TWLfadetostep(int16_t red, int16_t green, int16_t blue) { fade_pass(toward_colour(red, green, blue)); }
