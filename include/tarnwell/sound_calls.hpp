// Text-taking forms: sound.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// ---- Sound slots ----
// The file name as text.
int16_t TWLloadsound(int16_t slot, std::string_view name);
// The file name as text and the offset as one 32-bit number.
int16_t TWLloadrawsound(int16_t slot, std::string_view name, uint32_t offset, uint16_t count);

namespace twl {
// ---- The card ----
// TWLinstallsound with the base port, IRQ or DMA channel given as -1 read
// from the BLASTER environment variable ("A220 I7 D1 T4": the three hex
// digits after the first capital A, the digit after the first I and the
// first D). Returns 5 when BLASTER is missing or empty, or lacks a letter
// that was needed (or the digits after it), else what ::TWLinstallsound
// returns. ::TWLinstallsound uses its arguments as they are.
int16_t TWLinstallsound(int16_t voices, int16_t base, int16_t irq, int16_t dma);
}  // namespace twl
