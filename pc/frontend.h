// What a host front end sees of the machine: finished frames at each retrace,
// and a chance to feed input in.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pc/clock.h"

namespace pc {

class Machine;

struct Frame {
    uint64_t number = 0;        // retraces since the machine started
    Nanos time{0};
    bool text_mode = false;     // 80x25 text (B800) instead of 320x200 pixels (A000)
    const uint8_t* pixels = nullptr;  // 64,000 bytes, mode 13h
    const uint8_t* dac = nullptr;     // 256 x (r, g, b), 6 bits each
    const uint8_t* text = nullptr;    // 80 x 25 x (character, attribute)
    const uint8_t* font = nullptr;    // the text mode's 256 glyphs of 8 row bytes
    uint8_t cursor_row = 0, cursor_col = 0;
};

// Bytes the sound card played: 8-bit unsigned mono, one per `period`, the
// first at `time`. `master_volume` is the mixer's master volume register
// (22h: left in the high nibble, right in the low).
struct AudioBlock {
    const uint8_t* samples = nullptr;
    size_t count = 0;
    Nanos time{0};
    Nanos period{0};
    uint8_t master_volume = 0xFF;
};

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Called at the start of each vertical retrace with what the monitor shows.
    virtual void present(const Frame& frame) = 0;
    // Called often at safe points: queue host input into the machine's devices,
    // or call Machine::power_off() when the user closed the window.
    virtual void pump(Machine&) {}
    // The machine time at which the front end next has input due (a
    // script's timed event): a safe point at or after it pumps first.
    virtual Nanos next_input() const { return Nanos::max(); }
    // Called with every stretch of sound the card played, in order.
    virtual void audio(const AudioBlock&) {}
};

}  // namespace pc
