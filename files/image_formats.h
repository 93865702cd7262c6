// The three picture forms, each read after its seven signature bytes and
// written after the file was created. Results are the picture routines'
// codes: 0 done, 2 a transfer failed or the file ended early.
#pragma once
#include <cstdint>

#include "files/image_file.h"

namespace twl {

inline constexpr int kPictureBytes = 64000;
inline constexpr int kSignatureBytes = 7;

// Reads and drops `n` bytes one at a time; false on a failed or short read.
bool skip_bytes(ImageFile& f, int n);

int16_t load_bmp(ImageFile& f, uint8_t* pixels, uint8_t* palette);
int16_t save_bmp(ImageFile& f, const uint8_t* pixels, const uint8_t* palette);
int16_t load_pcx(ImageFile& f, uint8_t* pixels, uint8_t* palette);
int16_t save_pcx(ImageFile& f, const uint8_t* pixels, const uint8_t* palette);

}  // namespace twl
