/*
 * Turns raw keyboard bytes and mouse events into presses kept in two ways: a ring queue that
 * next() reads in order, and flags by scan code or button that answer true once and are then
 * cleared. A Watch, made only if a program is running at construction, feeds both through
 * key_byte() and mouse_event(). Flags are set before add() is called, so a press that finds the
 * queue full still shows in them.
 */
#include <tarnwell/kit/presses.hpp>

#include <tarnwell/program.hpp>

#include "input/watchers.h"

namespace twl {

// The library's handlers, passed on to the Presses that owns this.
class Presses::Watch final : public InputWatcher {
public:
    explicit Watch(Presses& owner) : owner_(owner) {}
    void key_byte(uint8_t byte) override { owner_.key_byte(byte); }
    void mouse_event(uint16_t conditions, uint8_t buttons) override { owner_.mouse_event(conditions, buttons); }

private:
    Presses& owner_;
};

Presses::Presses() {
    if (program_running()) watch_ = std::make_unique<Watch>(*this);
}

Presses::~Presses() = default;

void Presses::add(const Press& p) {
    if (count_ == kQueueSize) {
        ++dropped_;
        return;
    }
    // The newest goes count_ places behind the oldest, wrapping round: with first_ at kQueueSize -
    // 1 and count_ 1 it lands in slot 0.
    queue_[(first_ + count_++) % kQueueSize] = p;
}

void Presses::key_byte(uint8_t byte) {
    const bool extended = e0_;
    e0_ = false;
    // Tested before the prefixes, so that the second E1 inside the sequence is counted and does
    // not start it again.
    if (e1_left_ > 0) {
        --e1_left_;  // Pause: E1 1D 45 E1 9D C5, one press
        if (e1_left_ == 0) {
            pressed_[0x45] = true;
            add({Press::Device::key, 0x45, true, true, false});
        }
        return;
    }
    if (byte == 0xE0) {
        e0_ = true;
        return;
    }
    if (byte == 0xE1) {
        e1_left_ = 5;
        return;
    }
    const uint8_t code = byte & 0x7F;
    // The Shift codes a keyboard sends around grey keys are no keys of their own.
    if (extended && (code == 0x2A || code == 0x36)) return;
    const bool down = !(byte & 0x80);
    // Extended keys use the upper half of held_: 48 is key 0x48, E0 48 is 0xC8, so holding one
    // does not make the other a repeat. pressed_ and released_ go by code alone, shared by both.
    const size_t key = code | (extended ? 0x80 : 0);
    const bool repeat = down && held_[key];
    held_[key] = down;
    if (!repeat) (down ? pressed_ : released_)[code] = true;
    add({Press::Device::key, code, extended, down, repeat});
}

void Presses::mouse_event(uint16_t conditions, uint8_t) {
    // Conditions: bit 1 left down, 2 left up, 3 right down, 4 right up.
    for (uint8_t button : {uint8_t(1), uint8_t(2)}) {
        const int shift = button == 1 ? 1 : 3;
        if (conditions & (1 << shift)) {
            mouse_pressed_ |= button;
            add({Press::Device::mouse, button, false, true, false});
        }
        if (conditions & (1 << (shift + 1))) {
            mouse_released_ |= button;
            add({Press::Device::mouse, button, false, false, false});
        }
    }
}

namespace {

bool take(std::bitset<128>& flags, int scan) {
    if (scan < 0 || scan > 127 || !flags[size_t(scan)]) return false;
    flags[size_t(scan)] = false;
    return true;
}

// Button numbers double as bit masks, so 3 is refused: it would test and clear both.
bool take(uint8_t& flags, int button) {
    if ((button != 1 && button != 2) || !(flags & button)) return false;
    flags = uint8_t(flags & ~button);
    return true;
}

}  // namespace

bool Presses::key_pressed(int scan) { return take(pressed_, scan); }
bool Presses::key_released(int scan) { return take(released_, scan); }
bool Presses::mouse_pressed(int button) { return take(mouse_pressed_, button); }
bool Presses::mouse_released(int button) { return take(mouse_released_, button); }

std::optional<Press> Presses::next() {
    if (count_ == 0) return std::nullopt;
    const Press p = queue_[first_];
    first_ = (first_ + 1) % kQueueSize;
    --count_;
    return p;
}

size_t Presses::dropped() {
    const size_t n = dropped_;
    dropped_ = 0;
    return n;
}

// held_ and the prefix state are kept, so a key still down goes on as a repeat; dropped_ keeps its
// count too.
void Presses::clear() {
    first_ = count_ = 0;
    pressed_.reset();
    released_.reset();
    mouse_pressed_ = mouse_released_ = 0;
}

}  // namespace twl
