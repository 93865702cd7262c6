// Bit helpers on 16-bit values, the sort, and the highest set bit of a byte.
#include <tarnwell/core.h>

#include <algorithm>
#include <bit>

#include "core/state.h"

namespace {

// 1 shifted left n times in 16 bits, n taken as unsigned: 0 from 16 on.
uint16_t bit_mask(int16_t n) {
    uint16_t u = uint16_t(n);
    return u < 16 ? uint16_t(1u << u) : 0;
}

}  // namespace

int16_t TWLsetbit(int16_t value, int16_t bit) { return int16_t(value | bit_mask(bit)); }

int16_t TWLresetbit(int16_t value, int16_t bit) { return int16_t(value & ~bit_mask(bit)); }

int16_t TWLreadbit(int16_t value, int16_t bit) { return (value & bit_mask(bit)) ? TWL_TRUE : TWL_FALSE; }

int16_t TWLtogglebit(int16_t value, int16_t bit) { return int16_t(value ^ bit_mask(bit)); }

int16_t TWLshiftleft(int16_t value, int16_t count) {
    uint16_t n = uint16_t(count);
    return n < 16 ? int16_t(uint16_t(value) << n) : 0;
}

int16_t TWLshiftright(int16_t value, int16_t count) {
    uint16_t n = uint16_t(count);
    return n < 16 ? int16_t(uint16_t(value) >> n) : 0;
}

void TWLsort(int16_t* values, int16_t count) {
    if (count < 2) return;
    std::sort(values, values + count);
}

int16_t TWLhighbit(int16_t value) {
    uint8_t low = uint8_t(value);
    int width = std::bit_width(low);  // 0 when no bit is set
    twl::state().high_bit = uint8_t(width - 1);  // 255 for none
    return width ? int16_t(1 << (width - 1)) : 0;
}
