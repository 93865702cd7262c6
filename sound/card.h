// The sound card as the library drives it: DSP bytes with their waits, the
// reset, the DMA buffer, and the release step of TWLclose.
#pragma once
#include <cstdint>

namespace twl {

// Writes a command or data byte to the DSP once it is not busy (bit 7 of
// base + 0Ch clear), giving up the wait after 65,535 reads.
void dsp_write(uint8_t byte);
// Reads a byte from the DSP once one is there (bit 7 of base + 0Eh set),
// giving up the wait after 65,535 reads.
uint8_t dsp_read();
// Resets the DSP (1 then 0 to base + 6, four reads between) and returns the
// byte it answers with: AAh from a working DSP.
uint8_t dsp_reset();

// Offset in the state's 512-byte DMA space of the 256-byte buffer the card
// plays, for a space at physical address `linear`: the first half, or the
// second when the first would cross a 64 KiB physical boundary.
constexpr uint16_t dma_buffer_offset(uint32_t linear) { return (linear & 0xFFFF) > 0xFF00 ? 256 : 0; }
// Physical address, and host address, of the buffer the card plays.
uint32_t dma_buffer_linear();
uint8_t* dma_buffer();

// Stops output and unhooks the card's interrupt, if output runs.
void sound_release();

}  // namespace twl
