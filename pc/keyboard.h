// Keyboard controller: set-1 scan-code bytes through port 60h with IRQ 1.
#pragma once
#include <cstdint>
#include <deque>

#include "pc/device.h"

namespace pc {

class Machine;

class Keyboard : public Device {
public:
    const char* name() const override { return "the keyboard controller"; }
    void attach(Machine& m);
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    // A byte waits and the output buffer is free: due now.
    Nanos next_event() const override { return has_byte_to_send() ? Nanos{0} : kNever; }
    // Moves the next byte into the output buffer and requests IRQ 1.
    void run(Nanos now) override;

    // Bytes as the keyboard sends them (make, break = make | 80h, E0/E1 prefixes).
    void send(uint8_t byte);
    // Press and release of a key: `scan` is the make code; extended keys of the
    // grey cluster are sent with their E0 prefix.
    void press(uint8_t scan, bool extended = false);
    void release(uint8_t scan, bool extended = false);

    bool idle() const { return queue_.empty() && !full_; }
    bool has_byte_to_send() const { return !full_ && !queue_.empty(); }

private:
    Machine* m_ = nullptr;
    std::deque<uint8_t> queue_;
    uint8_t output_ = 0;   // 60h
    bool full_ = false;
    uint8_t port61_ = 0;   // 61h: bit 7 acknowledges the keyboard on XT-style handlers
};

}  // namespace pc
