// The sound interrupt handler: hands the block mixed last time to the card
// and mixes the next 256 samples of every busy voice.
#pragma once
#include <cstdint>

namespace twl {

struct State;

// The handler, run on the card's IRQ after every 256 samples.
void sound_interrupt();

// Adds the 256 samples at `samples`, each through one volume's column of the
// volume table (State::volume_columns: the entries less 128), to the
// accumulator.
void mix_voice(int16_t* accumulator, const uint8_t* samples, const int16_t* column);
// The same at `volume` (0..31), whose column of the table `column` is, in
// the widest vectors the processor has: the handler's mixing.
void mix_at_volume(int16_t* accumulator, const uint8_t* samples, const int16_t* column, int volume);
// Accumulator entry + 128, clamped to 0..255, for each of the 256 entries.
void finish_block(const int16_t* accumulator, uint8_t* block);

}  // namespace twl
