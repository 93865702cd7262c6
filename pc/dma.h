// The 8237 DMA controller, channels 0-3 (8-bit transfers), with the page
// registers that give each channel the top 4 bits of its 20-bit address.
// Devices ask it for single transfers; it reads the machine's memory.
#pragma once
#include <array>
#include <cstdint>

#include "pc/device.h"

namespace pc {

class Machine;

class Dma : public Device {
public:
    const char* name() const override { return "the DMA controller"; }
    void attach(Machine& m);
    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    // One single transfer from memory to the device on `channel`: the byte at
    // the channel's current address, which then moves on by one (within its
    // 64 KiB page: the page register is never carried into). At terminal
    // count (the count passing 0) an auto-initialising channel starts over at
    // its base address and count; any other channel masks itself. false, and
    // no byte, when the channel is masked. A channel not programmed for
    // memory-to-device transfers counts on but reads no memory (FFh).
    bool read_for_device(int channel, uint8_t& byte);

    struct Channel {
        uint16_t base_address = 0, current_address = 0;
        uint16_t base_count = 0, current_count = 0;
        uint8_t page = 0;
        uint8_t mode = 0;      // 0Bh: bits 3-2 transfer, 4 auto-initialise, 5 decrement, 7-6 mode
        bool masked = true;
        uint32_t transfers = 0;        // bytes moved, for tests
        uint32_t terminal_counts = 0;
    };
    const Channel& channel(int c) const { return channels_[c & 3]; }
    // Linear address of the channel's next transfer.
    uint32_t next_address(int c) const {
        const Channel& ch = channels_[c & 3];
        return uint32_t(ch.page & 0x0F) << 16 | ch.current_address;
    }

private:
    // Low byte first, then high byte, switched by the shared flip-flop.
    void write_word_half(uint16_t& a, uint16_t& b, uint8_t v);
    uint8_t read_word_half(uint16_t v);

    Machine* m_ = nullptr;
    std::array<Channel, 4> channels_{};
    bool flip_flop_high_ = false;
    uint8_t status_ = 0;   // 08h: bits 0-3 terminal count reached (cleared by reading)
    uint8_t command_ = 0;
};

}  // namespace pc
