#include "pc/gameport.h"

#include <algorithm>

#include "pc/machine.h"

namespace pc {

namespace {
// Port bits: stick 0 x 01h, y 02h, buttons 10h 20h; stick 1 x 04h, y 08h,
// buttons 40h 80h.
uint8_t axis_bit(int stick, int axis) { return uint8_t(1u << (2 * stick + axis)); }
uint8_t button_bit(int stick, int button) { return uint8_t(0x10u << (2 * stick + button)); }
}  // namespace

uint16_t GamePort::count_for(int position) {
    position = std::clamp(position, -32768, 32767);
    const int half = kMaxCount - kCentreCount;
    return uint16_t(kCentreCount + position * half / 32768);
}

void GamePort::attach(Machine& m) {
    m.ports().claim(0x201, 1, *this);
    m.add_device(*this);
}

// 201h write: fires the one-shots, each with its stick's position now.
void GamePort::out(uint16_t, uint8_t) {
    fired_ = counts_;
    running_ = true;
    reads_ = 0;
}

// 201h read: axis bits 0-3 (1 while the one-shot runs), buttons 4-7.
uint8_t GamePort::in(uint16_t) {
    if (reads_ < UINT32_MAX) ++reads_;
    uint8_t bits = 0;
    for (int stick = 0; stick < 2; ++stick) {
        if (!plugged_in(stick)) {
            bits |= uint8_t(axis_bit(stick, 0) | axis_bit(stick, 1) | button_bit(stick, 0) | button_bit(stick, 1));
            continue;
        }
        for (int axis = 0; axis < 2; ++axis)
            if (running_ && reads_ <= fired_[2 * stick + axis]) bits |= axis_bit(stick, axis);
        bits |= uint8_t(buttons_ & (button_bit(stick, 0) | button_bit(stick, 1)));
    }
    return bits;
}

void GamePort::set_position(int stick, int x, int y) {
    if (stick < 0 || stick > 1) return;
    counts_[2 * stick] = count_for(x);
    counts_[2 * stick + 1] = count_for(y);
}

void GamePort::set_button(int stick, int button, bool down) {
    if (stick < 0 || stick > 1 || button < 0 || button > 1) return;
    const uint8_t bit = button_bit(stick, button);
    buttons_ = down ? uint8_t(buttons_ & ~bit) : uint8_t(buttons_ | bit);
}

void GamePort::rest(int stick) {
    set_position(stick, 0, 0);
    set_button(stick, 0, false);
    set_button(stick, 1, false);
}

}  // namespace pc
