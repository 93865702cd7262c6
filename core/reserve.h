// The program's memory reserve: the far memory at the end of the program's
// own DOS block, which the program can hand back to DOS and take again.
#pragma once
#include <cstdint>

namespace twl {

// Current size of the reserve in bytes.
uint32_t reserve_size();
// Shrinks (delta < 0) or grows (delta > 0) the reserve by |delta| bytes by
// resizing the program's block, growing only as far as DOS allows; returns
// the new size in bytes. The program's DOS block holds the whole paragraphs
// of the reserve.
uint32_t reserve_adjust(int32_t delta);

}  // namespace twl
