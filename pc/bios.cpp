/*
 * Acts as the PC's BIOS over the emulated memory and ports, keeping the screen, cursor, key buffer
 * and tick count in that memory, where other code on the machine can read or change them. A key
 * byte enters through keyboard_irq, is turned into a new state and perhaps an entry by
 * translate_key, and waits in a ring buffer until key_read removes it. Text goes through teletype,
 * which writes cells straight into text memory. attach must run first, because it sets the machine
 * pointer the other methods go through.
 */
#include "pc/bios.h"

#include <cstring>

#include "pc/machine.h"
#include "pc/rom_font.h"

namespace pc {

namespace {

// Characters of set-1 make codes 00h-39h: unshifted, then shifted.
constexpr char kPlain[0x3A + 1] =
    "\0\x1b" "1234567890-=\b\t" "qwertyuiop[]\r\0" "asdfghjkl;'`\0\\" "zxcvbnm,./\0*\0 ";
// The scan code indexes both tables directly, so each key needs the same place in both: 02h gives
// '1' or '!'. Zeros hold the places of keys without a character.
constexpr char kShift[0x3A + 1] =
    "\0\x1b" "!@#$%^&*()_+\b\t" "QWERTYUIOP{}\r\0" "ASDFGHJKL:\"~\0|" "ZXCVBNM<>?\0*\0 ";
// Keypad 47h-53h with Num Lock on.
constexpr char kKeypad[] = "789-456+1230.";

}  // namespace

void Bios::attach(Machine& m) {
    m_ = &m;
    Memory& mem = m.memory();
    std::memcpy(mem.at(kRomSeg, kRomFontOff), kRomFont8x8, kRomTableGlyphs * sizeof kRomFont8x8[0]);
    *mem.at(Machine::kIretStub) = 0xCF;  // IRET
    m.register_code(kBiosKeyboardIrq, [this](Regs&) { keyboard_irq(); });
    mem.set_vector(0x09, kBiosKeyboardIrq);
    // Head equal to tail is what marks the buffer as empty.
    mem.write16(kBiosDataSeg, kBdaKeyHead, kBdaKeyBuffer);
    mem.write16(kBiosDataSeg, kBdaKeyTail, kBdaKeyBuffer);
    mem.write8(kBiosDataSeg, kBdaKeyFlags, kKeyNumLock);
    set_mode(0x03);
}

uint8_t Bios::mode() const { return m_->memory().read8(kBiosDataSeg, kBdaVideoMode); }

// An unsupported mode returns before the mode byte is written, so the previous mode, screen and
// palette stay in force.
void Bios::set_mode(uint8_t mode) {
    m_->service_call();
    Memory& mem = m_->memory();
    if (mode == 0x13) {
        std::memset(mem.at(kVgaSeg, 0), 0, 0x10000);
    } else if (mode == 0x03) {
        // Each cell is a character byte, then an attribute byte: 0720h is a space with attribute
        // 07h.
        for (uint16_t off = 0; off < 0x8000; off += 2) mem.write16(kTextSeg, off, 0x0720);
        set_cursor(0, 0);
    } else {
        return;  // other modes are not supported by this adapter
    }
    mem.write8(kBiosDataSeg, kBdaVideoMode, mode);
    m_->vga().load_default_palette();
}

uint8_t Bios::cursor_col() const { return m_->memory().read8(kBiosDataSeg, kBdaCursor); }
uint8_t Bios::cursor_row() const { return m_->memory().read8(kBiosDataSeg, kBdaCursor + 1); }

void Bios::set_cursor(uint8_t col, uint8_t row) {
    m_->memory().write8(kBiosDataSeg, kBdaCursor, col);
    m_->memory().write8(kBiosDataSeg, kBdaCursor + 1, row);
}

void Bios::scroll_up() {
    uint8_t* text = m_->memory().at(kTextSeg, 0);
    // The source and destination rows overlap, hence memmove; a row is 80 cells of 2 bytes.
    std::memmove(text, text + 160, 160 * 24);
    for (int i = 0; i < 80; ++i) {
        text[160 * 24 + 2 * i] = ' ';
        text[160 * 24 + 2 * i + 1] = 0x07;
    }
}

void Bios::teletype(char c) {
    m_->service_call();
    if (mode() != 0x03) return;
    uint8_t col = cursor_col(), row = cursor_row();
    switch (c) {
        case '\r': col = 0; break;
        case '\n': ++row; break;
        case '\b': if (col) --col; break;
        case '\a': break;
        default: {
            uint8_t* cell = m_->memory().at(kTextSeg, uint16_t((row * 80 + col) * 2));
            cell[0] = uint8_t(c);
            cell[1] = 0x07;
            if (++col == 80) {
                col = 0;
                ++row;
            }
        }
    }
    // Reached by a line feed on row 24 or by filling its last column, so the screen scrolls at
    // once, not at the next character.
    if (row == 25) {
        scroll_up();
        row = 24;
    }
    set_cursor(col, row);
}

void Bios::print(std::string_view line) {
    for (char c : line) teletype(c);
    teletype('\r');
    teletype('\n');
}

void Bios::clear_text() {
    m_->service_call();
    for (uint16_t off = 0; off < 4000; off += 2) m_->memory().write16(kTextSeg, off, 0x0720);
    set_cursor(0, 0);
}

// Leaves the entry in place; only key_read moves the head on.
std::optional<uint16_t> Bios::key_peek() {
    m_->service_call();
    Memory& mem = m_->memory();
    uint16_t head = mem.read16(kBiosDataSeg, kBdaKeyHead);
    if (head == mem.read16(kBiosDataSeg, kBdaKeyTail)) return std::nullopt;
    return mem.read16(kBiosDataSeg, head);
}

uint16_t Bios::key_read() {
    while (!key_peek()) m_->idle();
    Memory& mem = m_->memory();
    uint16_t head = mem.read16(kBiosDataSeg, kBdaKeyHead);
    uint16_t key = mem.read16(kBiosDataSeg, head);
    head = uint16_t(head + 2);
    // The last slot is at 3Ch; the next step gives 3Eh, which wraps to 1Eh.
    if (head == kBdaKeyBuffer + 32) head = kBdaKeyBuffer;
    mem.write16(kBiosDataSeg, kBdaKeyHead, head);
    return key;
}

void Bios::store_key(uint16_t key) {
    Memory& mem = m_->memory();
    uint16_t tail = mem.read16(kBiosDataSeg, kBdaKeyTail);
    uint16_t next = uint16_t(tail + 2);
    if (next == kBdaKeyBuffer + 32) next = kBdaKeyBuffer;
    // One slot stays free, since a full ring would otherwise look empty: 16 words hold 15 keys,
    // and a further key is lost.
    if (next == mem.read16(kBiosDataSeg, kBdaKeyHead)) {
        ++dropped_;  // buffer full: a real BIOS beeps
        return;
    }
    mem.write16(kBiosDataSeg, tail, key);
    mem.write16(kBiosDataSeg, kBdaKeyTail, next);
}

// Works in stages that return early: prefixes, held modifiers, locks, then the buffer entry. The
// parameter keeps the old state for tests while the copy in step is changed.
KeyStep translate_key(KeyState state, uint8_t byte) {
    KeyStep step{state, std::nullopt};
    KeyState& next = step.state;
    uint8_t& flags = next.flags;
    const bool extended = state.e0;
    next.e0 = false;
    // Swallowing these bytes keeps the 1D and 45 inside a Pause sequence from acting as Ctrl and
    // Num Lock.
    if (state.e1_left > 0) {
        --next.e1_left;
        return step;
    }
    if (byte == 0xE0) {
        next.e0 = true;
        return step;
    }
    if (byte == 0xE1) {
        next.e1_left = 5;  // Pause: E1 1D 45 E1 9D C5
        return step;
    }
    const bool release = byte & 0x80;
    const uint8_t scan = byte & 0x7F;
    const bool shift = flags & (kKeyLeftShift | kKeyRightShift);
    // The keypad gives its digits while Num Lock and Shift disagree.
    const bool numeric = !extended && ((flags & kKeyNumLock) != 0) != shift;
    uint8_t held = 0, lock = 0;
    switch (scan) {
        case 0x2A: held = extended ? 0 : kKeyLeftShift; break;
        case 0x36: held = extended ? 0 : kKeyRightShift; break;
        case 0x1D: held = kKeyCtrl; break;
        case 0x38: held = kKeyAlt; break;
        case 0x3A: lock = kKeyCapsLock; break;
        case 0x45: lock = kKeyNumLock; break;
        case 0x46: lock = kKeyScrollLock; break;
        case 0x52: lock = kKeyInsert; break;
    }
    if (held) {
        flags = release ? uint8_t(flags & ~held) : uint8_t(flags | held);
        return step;
    }
    // A lock toggles when it goes down, not again while held (repeats); the
    // keypad's 0 giving its digit toggles nothing.
    const uint8_t toggle = lock == kKeyInsert && numeric ? 0 : lock;
    if (release) {
        // Clears by lock, not toggle, so releasing Insert counts even while the keypad gives
        // digits.
        next.locks_held &= uint8_t(~lock);
    } else if (toggle && !(state.locks_held & toggle)) {
        flags ^= toggle;
        next.locks_held |= toggle;
    }
    // Insert goes on because it also makes an entry: 5200h, or 5230h when the keypad gives '0'.
    if (lock && lock != kKeyInsert) return step;
    // Releases make no entry, nor do the shifts a keyboard sends around grey keys (E0 2A, E0 36).
    if (release || (extended && (scan == 0x2A || scan == 0x36))) return step;
    char c = 0;
    if (extended) {
        c = scan == 0x1C ? '\r' : scan == 0x35 ? '/' : 0;
    } else if (scan <= 0x39) {
        c = shift ? kShift[scan] : kPlain[scan];
        const bool caps = flags & kKeyCapsLock;
        // Caps Lock affects letters only, and Shift reverses it.
        if (caps && !shift && c >= 'a' && c <= 'z') c = char(c - 32);
        else if (caps && shift && c >= 'A' && c <= 'Z') c = char(c + 32);
        // Letters of either case become 1 to 26: Ctrl+C gives character 3, entry 2E03h.
        if ((flags & kKeyCtrl) && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) c = char((c | 0x20) - 'a' + 1);
    } else if (scan >= 0x47 && scan <= 0x53 && numeric) {
        c = kKeypad[scan - 0x47];
    }
    step.key = uint16_t(scan << 8 | uint8_t(c));
    return step;
}

// The BIOS's own IRQ 1 handler: reads the byte, keeps the shift state and
// puts (scan code, character) into the buffer for INT 16h.
void Bios::keyboard_irq() {
    Memory& mem = m_->memory();
    const uint8_t byte = m_->in(0x60);
    KeyState state = prefix_;
    // Flags and held locks are reloaded for each byte, so changes made in the data area count;
    // only the prefix state carries over in prefix_.
    state.flags = mem.read8(kBiosDataSeg, kBdaKeyFlags);
    state.locks_held = mem.read8(kBiosDataSeg, kBdaLocksHeld);
    const KeyStep step = translate_key(state, byte);
    prefix_ = step.state;
    if (step.key) store_key(*step.key);
    mem.write8(kBiosDataSeg, kBdaKeyFlags, step.state.flags);
    mem.write8(kBiosDataSeg, kBdaLocksHeld, step.state.locks_held);
    // Signals end of interrupt to the interrupt controller, which otherwise holds back further
    // keyboard interrupts.
    m_->out(0x20, 0x20);
}

void Bios::update_ticks() {
    // The count starts at midnight when the machine does and wraps after a day.
    uint32_t ticks = uint32_t(timer_ticks(m_->clock().now()) % 0x1800B0);
    // Low word first: after one hour the count is 65,543 (10007h), stored as 0007h and 0001h.
    m_->memory().write16(kBiosDataSeg, kBdaTicks, uint16_t(ticks));
    m_->memory().write16(kBiosDataSeg, kBdaTicks + 2, uint16_t(ticks >> 16));
}

}  // namespace pc
