/*
 * Emulates the DMA controller's ports and hands out memory bytes one at a time to the devices that
 * ask. Programs set up a channel through port writes, with 16-bit values sent in two halves, and
 * then unmask it; from there read_for_device moves the current address and count on. One flip-flop
 * serves the address and count ports of all channels, in both directions, so a program should
 * reset it before sending a pair. Reaching terminal count sets a status bit that stays until it is
 * read or the controller is cleared.
 */
#include "pc/dma.h"

#include "pc/machine.h"

namespace pc {

namespace {
// Page register of each channel.
constexpr uint16_t kPagePort[4] = {0x87, 0x83, 0x81, 0x82};
constexpr uint8_t kReadTransfer = 0x08;   // mode bits 3-2 = 10: memory to device
constexpr uint8_t kAutoInit = 0x10;
constexpr uint8_t kDecrement = 0x20;
}  // namespace

void Dma::attach(Machine& m) {
    m_ = &m;
    m.ports().claim(0x00, 16, *this);
    m.ports().claim(0x81, 3, *this);
    m.ports().claim(0x87, 1, *this);
}

// Replaces one half of the base value and copies the whole to the current one, so loading a
// channel also restarts it. From a cleared flip-flop, 34h and then 12h give 1234h.
void Dma::write_word_half(uint16_t& a, uint16_t& b, uint8_t v) {
    uint16_t value = flip_flop_high_ ? uint16_t((a & 0x00FF) | v << 8) : uint16_t((a & 0xFF00) | v);
    a = b = value;
    flip_flop_high_ = !flip_flop_high_;
}

uint8_t Dma::read_word_half(uint16_t v) {
    uint8_t byte = flip_flop_high_ ? uint8_t(v >> 8) : uint8_t(v);
    flip_flop_high_ = !flip_flop_high_;
    return byte;
}

uint8_t Dma::in(uint16_t port) {
    if (port < 0x08) {  // 00h-07h: current address (even) and count (odd) of channel port / 2
        Channel& ch = channels_[port >> 1];
        return read_word_half(port & 1 ? ch.current_count : ch.current_address);
    }
    if (port == 0x08) {  // status: terminal counts since the last read
        uint8_t s = status_;
        status_ = 0;
        return s;
    }
    for (int c = 0; c < 4; ++c)
        if (port == kPagePort[c]) return channels_[c].page;
    return 0xFF;
}

void Dma::out(uint16_t port, uint8_t v) {
    if (port < 0x08) {
        Channel& ch = channels_[port >> 1];
        if (port & 1) write_word_half(ch.base_count, ch.current_count, v);
        else write_word_half(ch.base_address, ch.current_address, v);
        return;
    }
    switch (port) {
        case 0x08: command_ = v; return;                          // command register
        case 0x09: return;                                        // software request: not used
        case 0x0A: channels_[v & 3].masked = (v & 4) != 0; return;  // single mask bit
        case 0x0B: channels_[v & 3].mode = v; return;             // mode
        case 0x0C: flip_flop_high_ = false; return;               // clear the byte flip-flop
        case 0x0D:                                                // master clear
            for (Channel& ch : channels_) ch.masked = true;
            flip_flop_high_ = false;
            status_ = command_ = 0;
            return;
        case 0x0E: for (Channel& ch : channels_) ch.masked = false; return;  // clear all masks
        case 0x0F: for (int c = 0; c < 4; ++c) channels_[c].masked = (v >> c) & 1; return;
        default: break;
    }
    for (int c = 0; c < 4; ++c)
        if (port == kPagePort[c]) channels_[c].page = v;
}

bool Dma::read_for_device(int channel, uint8_t& byte) {
    Channel& ch = channels_[channel & 3];
    if (ch.masked) return false;
    byte = (ch.mode & 0x0C) == kReadTransfer ? *m_->memory().linear(next_address(channel)) : 0xFF;
    // The 16-bit cast wraps FFFFh to 0000h, and back when decrementing, without touching the page.
    ch.current_address = uint16_t(ch.mode & kDecrement ? ch.current_address - 1 : ch.current_address + 1);
    ++ch.transfers;
    // The test sees the count before the decrement, so a programmed count of 3 moves four bytes
    // and 0 moves one. Without auto-initialise the count is left at FFFFh.
    if (ch.current_count-- == 0) {
        ++ch.terminal_counts;
        status_ = uint8_t(status_ | 1u << (channel & 3));
        if (ch.mode & kAutoInit) {
            ch.current_address = ch.base_address;
            ch.current_count = ch.base_count;
        } else {
            ch.masked = true;
        }
    }
    return true;
}

}  // namespace pc
