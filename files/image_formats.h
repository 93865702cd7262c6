// The three picture forms, each read after its seven signature bytes and
// written after the file was created. Results are the picture routines'
// codes: 0 done, 2 a transfer failed or the file ended early.
//
// Each form knows which of its bytes move one at a time through the file
// transfer byte (the signature, the headers read, the BMP palette both ways,
// everything of a PCX but the header written) and leaves the transfer byte
// as the last of those that reached or left the file.
#pragma once
#include <cstdint>

#include "core/dos_file.h"

namespace twl {

inline constexpr int kPictureBytes = 64000;
inline constexpr int kSignatureBytes = 7;

int16_t load_bmp(BlockReader& in, uint8_t* pixels, uint8_t* palette);
int16_t save_bmp(BlockWriter& out, const uint8_t* pixels, const uint8_t* palette);
int16_t load_pcx(BlockReader& in, uint8_t* pixels, uint8_t* palette);
int16_t save_pcx(BlockWriter& out, const uint8_t* pixels, const uint8_t* palette);

}  // namespace twl
