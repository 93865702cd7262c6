// BIOS: video mode set and text output (INT 10h), the keyboard interrupt
// handler with its buffer and flag byte (INT 9, INT 16h), the ROM font and the
// tick count in the data area.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/memory.h"

namespace pc {

class Machine;

// Places in the BIOS data area (segment 0040h).
inline constexpr uint16_t kBdaKeyFlags = 0x17;     // shift and lock state
inline constexpr uint16_t kBdaLocksHeld = 0x18;    // lock keys held down, in their flag-byte bits
inline constexpr uint16_t kBdaKeyHead = 0x1A;      // keyboard buffer head, offset in 0040h
inline constexpr uint16_t kBdaKeyTail = 0x1C;      // keyboard buffer tail
inline constexpr uint16_t kBdaKeyBuffer = 0x1E;    // 16 words, to 3Dh
inline constexpr uint16_t kBdaVideoMode = 0x49;
inline constexpr uint16_t kBdaCursor = 0x50;       // page 0: column, row
inline constexpr uint16_t kBdaTicks = 0x6C;        // 32-bit count of 18.2 Hz ticks since midnight

// Bits of the keyboard flag byte.
inline constexpr uint8_t kKeyRightShift = 0x01, kKeyLeftShift = 0x02, kKeyCtrl = 0x04, kKeyAlt = 0x08;
inline constexpr uint8_t kKeyScrollLock = 0x10, kKeyNumLock = 0x20, kKeyCapsLock = 0x40, kKeyInsert = 0x80;

// The BIOS keyboard handler's state between two scan-code bytes.
struct KeyState {
    uint8_t flags = 0;     // the flag byte
    bool e0 = false;       // the last byte was the E0 prefix
    uint8_t e1_left = 0;   // bytes of a Pause sequence still to swallow
    // Caps, Num and Scroll Lock and Insert held down (their bits of the flag
    // byte): a key's repeated make code does not toggle it again.
    uint8_t locks_held = 0;
};

// What one scan-code byte does: the state after it, and the buffer entry it
// makes (scan code << 8 | character; character 0 for a key without one).
struct KeyStep {
    KeyState state;
    std::optional<uint16_t> key;
};

// The handler's translation of one byte of set 1, without side effects.
KeyStep translate_key(KeyState state, uint8_t byte);

// Code addresses inside the ROM.
inline constexpr FarAddr kBiosKeyboardIrq{0xF000, 0xE987};
inline constexpr FarAddr kBiosVideo{0xF000, 0xF065};
inline constexpr FarAddr kBiosKeyService{0xF000, 0xE82E};

class Bios {
public:
    void attach(Machine& m);

    void set_mode(uint8_t mode);          // INT 10h AH=00h: 03h text, 13h 320x200x256
    uint8_t mode() const;
    void teletype(char c);                // INT 10h AH=0Eh, attribute 07h
    void print(std::string_view line);    // teletype each character, then CR LF
    void clear_text();                    // INT 10h AH=06h over the whole screen, cursor home
    std::optional<uint16_t> key_peek();   // INT 16h AH=01h: scan code << 8 | character
    uint16_t key_read();                  // INT 16h AH=00h: waits for a key

    unsigned keys_dropped() const { return dropped_; }

    // Updates the tick count from the machine clock.
    void update_ticks();

private:
    void keyboard_irq();
    void store_key(uint16_t key);
    uint8_t cursor_col() const;
    uint8_t cursor_row() const;
    void set_cursor(uint8_t col, uint8_t row);
    void scroll_up();

    Machine* m_ = nullptr;
    KeyState prefix_;          // the prefix state between bytes; its flags live in the data area
    unsigned dropped_ = 0;     // keys lost to a full buffer
};

}  // namespace pc
