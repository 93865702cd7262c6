// Game port at 201h: two analogue sticks with two buttons each. A write fires
// the four one-shots; each axis bit then reads 1 for as many port reads as
// the stick's position gives, and 0 after. Buttons read 0 while pressed. The
// one-shots are timed in reads of the port, not in time, so a sampling loop
// counts the same on every host.
#pragma once
#include <array>
#include <cstdint>

#include "pc/device.h"

namespace pc {

class Machine;

struct GamePortConfig {
    // Sticks plugged in: 0, 1 (stick 0) or 2. A missing stick's axis bits
    // never fall back to 0 and its buttons read 1.
    int sticks = 2;
};

class GamePort : public Device {
public:
    const char* name() const override { return "the game port"; }
    // One-shot lengths in port reads: 24 with the axis at one end, 1,124 at
    // the other (a 0..100 kOhm potentiometer).
    static constexpr uint16_t kMinCount = 24, kMaxCount = 1124, kCentreCount = 574;
    // Position range the front ends hand over: -32768..32767, 0 at rest.
    static uint16_t count_for(int position);

    explicit GamePort(GamePortConfig cfg = {}) : cfg_(cfg) {}
    void attach(Machine& m);
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    bool plugged_in(int stick) const { return stick >= 0 && stick < cfg_.sticks && stick < 2; }
    // The stick's axes, -32768..32767 each (0: at rest, negative: up/left).
    void set_position(int stick, int x, int y);
    void set_button(int stick, int button, bool down);
    // The stick let go: at rest, both buttons up.
    void rest(int stick);

    // One-shot length of a stick's axis (0 x, 1 y), in port reads.
    uint16_t count(int stick, int axis) const { return counts_[2 * stick + axis]; }

private:
    GamePortConfig cfg_;
    std::array<uint16_t, 4> counts_{kCentreCount, kCentreCount, kCentreCount, kCentreCount};  // x0 y0 x1 y1
    std::array<uint16_t, 4> fired_{};  // the counts when the one-shots were last fired
    uint8_t buttons_ = 0xF0;           // bits 4-7, 0 while pressed
    bool running_ = false;             // fired at least once
    uint32_t reads_ = 0;               // port reads since the last firing
};

}  // namespace pc
