// Keyboard controller: set-1 scan-code bytes through port 60h with IRQ 1.
//
// The keyboard itself repeats the key held last, as a PC keyboard's
// typematic repeat does: its make code again after a delay, then at a steady
// rate, until its break code. Front ends send presses and releases only.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <deque>

#include "pc/device.h"

namespace pc {

class Machine;

// A key by its set-1 make code; `extended` keys are sent with an E0 prefix.
// Print Screen is (37h, extended) and Pause (45h, extended): the codes at the
// heart of the longer sequences they send.
struct KeyCode {
    uint8_t scan = 0;
    bool extended = false;
    bool operator==(const KeyCode&) const = default;
};
inline constexpr KeyCode kPrintScreen{0x37, true};
inline constexpr KeyCode kPause{0x45, true};

struct KeyboardConfig {
    // Typematic repeat: the held key's make code after `repeat_delay`, then
    // every `repeat_period` (a PC keyboard's defaults: 500 ms, 10.9 a second).
    bool repeat = true;
    Nanos repeat_delay{500'000'000};
    Nanos repeat_period{91'743'119};
};

// The bytes one key sends at a time.
struct ScanBytes {
    std::array<uint8_t, 6> bytes{};
    int count = 0;
    bool operator==(const ScanBytes&) const = default;
};

// Which modifier keys are held, for the keys whose bytes depend on them.
struct Modifiers {
    bool shift = false, ctrl = false, alt = false;
};

// What `key` sends when it goes down, comes again while held, or goes up.
// Print Screen: E0 2A E0 37 / E0 37 / E0 B7 E0 AA; with Shift or Ctrl held
// E0 37 / E0 37 / E0 B7; with Alt held (SysRq) 54 / 54 / D4. Pause: E1 1D 45
// E1 9D C5 (with Ctrl held, Break: E0 46 E0 C6) when it goes down, nothing
// else. Every other key its make code, again, and its break code (make | 80h),
// after E0 when extended.
enum class KeyAction { make, repeat, release };
ScanBytes key_bytes(KeyCode key, KeyAction action, Modifiers held = {});

class Keyboard : public Device {
public:
    const char* name() const override { return "the keyboard controller"; }
    explicit Keyboard(KeyboardConfig cfg = {}) : cfg_(cfg) {}
    void attach(Machine& m);
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    // A byte waits and the output buffer is free: due now; else the next repeat.
    Nanos next_event() const override { return has_byte_to_send() ? Nanos{0} : repeat_at_; }
    // Sends a repeat that has come due, moves the next byte into the output
    // buffer and requests IRQ 1.
    void run(Nanos now) override;

    // Bytes as the keyboard sends them (make, break = make | 80h, E0/E1 prefixes).
    void send(uint8_t byte);
    // Press and release of a key: `scan` is the make code; extended keys of the
    // grey cluster are sent with their E0 prefix. The key pressed last repeats
    // while it is held.
    void press(uint8_t scan, bool extended = false) { press(KeyCode{scan, extended}); }
    void release(uint8_t scan, bool extended = false) { release(KeyCode{scan, extended}); }
    void press(KeyCode key) { press(key, kNever); }
    // A key that went down at `at` (not later than now; a script's timed
    // press taken a moment late): its repeats count from then.
    void press(KeyCode key, Nanos at);
    void release(KeyCode key);
    bool held(KeyCode key) const { return held_[index(key)]; }

    bool idle() const { return queue_.empty() && !full_; }
    bool has_byte_to_send() const { return !full_ && !queue_.empty(); }

private:
    static size_t index(KeyCode key) { return size_t(key.scan & 0x7F) | (key.extended ? 0x80 : 0); }
    Modifiers modifiers() const;
    void send(const ScanBytes& b);

    KeyboardConfig cfg_;
    Machine* m_ = nullptr;
    std::deque<uint8_t> queue_;
    uint8_t output_ = 0;   // 60h
    bool full_ = false;
    uint8_t port61_ = 0;   // 61h: bit 7 acknowledges the keyboard on XT-style handlers
    std::bitset<256> held_;
    // The key that repeats, the bytes it repeats and when it next does.
    KeyCode repeating_;
    ScanBytes repeat_bytes_;
    Nanos repeat_at_ = kNever;
    Modifiers print_screen_held_;  // what Print Screen's make was sent with, for its break
};

}  // namespace pc
