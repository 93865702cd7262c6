// What every device of the machine is. A device claims its ports in one place
// (its attach), answers their reads and writes, and tells the machine when it
// next needs a safe point of its own: a byte to send, an interrupt to raise.
#pragma once
#include <cstdint>

#include "pc/clock.h"

namespace pc {

inline constexpr Nanos kNever = Nanos::max();

class Device {
public:
    virtual ~Device() = default;

    // What the device is called in messages ("the game port").
    virtual const char* name() const { return "a device"; }

    // Reads and writes of the ports the device claimed; unclaimed ports never
    // reach a device.
    virtual uint8_t in(uint16_t port) {
        (void)port;
        return 0xFF;
    }
    virtual void out(uint16_t port, uint8_t value) {
        (void)port;
        (void)value;
    }

    // Machine time of the device's next own event; kNever when none is due.
    virtual Nanos next_event() const { return kNever; }
    // Called at a safe point once the clock has reached next_event().
    virtual void run(Nanos now) { (void)now; }
};

}  // namespace pc
