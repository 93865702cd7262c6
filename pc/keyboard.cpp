#include "pc/keyboard.h"

#include <algorithm>
#include <initializer_list>

#include "pc/machine.h"

namespace pc {

namespace {

// A PC keyboard keeps at most this many bytes the controller has not taken;
// a repeat that would not fit is not sent.
constexpr size_t kKeyboardBuffer = 16;

ScanBytes bytes_of(std::initializer_list<uint8_t> list) {
    ScanBytes b;
    for (uint8_t v : list) b.bytes[size_t(b.count++)] = v;
    return b;
}

}  // namespace

ScanBytes key_bytes(KeyCode key, KeyAction action, Modifiers held) {
    const bool down = action != KeyAction::release;
    if (key == kPause) {
        if (action != KeyAction::make) return {};
        return held.ctrl ? bytes_of({0xE0, 0x46, 0xE0, 0xC6}) : bytes_of({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    }
    if (key == kPrintScreen) {
        if (held.alt) return bytes_of({uint8_t(down ? 0x54 : 0xD4)});
        if (action == KeyAction::repeat) return bytes_of({0xE0, 0x37});
        if (held.shift || held.ctrl) return bytes_of({0xE0, uint8_t(down ? 0x37 : 0xB7)});
        return down ? bytes_of({0xE0, 0x2A, 0xE0, 0x37}) : bytes_of({0xE0, 0xB7, 0xE0, 0xAA});
    }
    const uint8_t code = down ? uint8_t(key.scan & 0x7F) : uint8_t(key.scan | 0x80);
    return key.extended ? bytes_of({0xE0, code}) : bytes_of({code});
}

void Keyboard::attach(Machine& m) {
    m_ = &m;
    m.ports().claim(0x60, 2, *this);
    m.add_device(*this);
}

uint8_t Keyboard::in(uint16_t port) {
    if (port == 0x61) return port61_;  // system control port B
    // 60h: output buffer; reading it frees the controller for the next byte.
    full_ = false;
    // While the buffer was full, next_event() gave kNever, so the next safe point must be pulled
    // forward here.
    if (!queue_.empty()) m_->schedule(Nanos{0});
    return output_;
}

void Keyboard::out(uint16_t port, uint8_t v) {
    if (port == 0x61) port61_ = v;
}

void Keyboard::send(uint8_t byte) {
    queue_.push_back(byte);
    if (m_) m_->schedule(Nanos{0});
}

void Keyboard::send(const ScanBytes& b) {
    for (int i = 0; i < b.count; ++i) send(b.bytes[size_t(i)]);
}

Modifiers Keyboard::modifiers() const {
    auto any = [&](uint8_t scan) { return held({scan, false}) || held({scan, true}); };
    return {held({0x2A, false}) || held({0x36, false}), any(0x1D), any(0x38)};
}

void Keyboard::press(KeyCode key, Nanos at) {
    const Modifiers mods = modifiers();
    send(key_bytes(key, KeyAction::make, mods));
    held_[index(key)] = true;
    if (key == kPrintScreen) print_screen_held_ = mods;
    // The key pressed last is the one that repeats, from the time it went down.
    repeating_ = key;
    repeat_bytes_ = key_bytes(key, KeyAction::repeat, mods);
    repeat_at_ = kNever;
    if (cfg_.repeat && repeat_bytes_.count > 0 && m_) {
        repeat_at_ = std::min(at, m_->clock().now()) + cfg_.repeat_delay;
        m_->schedule(repeat_at_);
    }
}

void Keyboard::release(KeyCode key) {
    send(key_bytes(key, KeyAction::release, key == kPrintScreen ? print_screen_held_ : modifiers()));
    held_[index(key)] = false;
    if (key == repeating_) repeat_at_ = kNever;
}

void Keyboard::run(Nanos now) {
    if (repeat_at_ <= now) {
        if (queue_.size() + size_t(repeat_bytes_.count) <= kKeyboardBuffer) send(repeat_bytes_);
        // Repeats keep their own beat; any the machine was too late for are skipped.
        const Nanos period = cfg_.repeat_period > Nanos{0} ? cfg_.repeat_period : Nanos{1};
        repeat_at_ += period;
        if (repeat_at_ <= now) repeat_at_ += (now - repeat_at_) / period * period + period;
        m_->schedule(repeat_at_);
    }
    if (!has_byte_to_send()) return;
    output_ = queue_.front();
    queue_.pop_front();
    full_ = true;
    m_->pic().raise(1);
}

}  // namespace pc
