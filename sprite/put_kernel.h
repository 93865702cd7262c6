// The row kernel of the put mode, shared by the puts that draw whole rows.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/pixels.h"
#include "core/state.h"

namespace twl {

// Mode 0 leaves the layer unchanged under colour 0, any other mode draws
// every pixel.
using RowKernel = void (*)(uint8_t* dst, const uint8_t* src, size_t n);
// dst[i] = src[i]: a plain memcpy call, kept out of line so that short rows
// are not expanded into a slow-starting string move.
void copy_opaque(uint8_t* dst, const uint8_t* src, size_t n);
inline RowKernel put_kernel() { return state().put_mode == 0 ? copy_transparent : copy_opaque; }

}  // namespace twl
