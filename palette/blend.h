// The blending kernel shared by the blender-map drawing routines.
#pragma once
#include <cstddef>
#include <cstdint>

namespace twl {

// dst[i] <- map[src[i] * 256 + dst[i]] for i < n: src holds the colours
// drawn, dst the layer pixels they are drawn over, map the 65,536-byte
// blender map. With keep_zero, pixels where src[i] is 0 keep their value
// (the transparent put mode). src and dst must not overlap.
void blend_row(uint8_t* dst, const uint8_t* src, size_t n, const uint8_t* map, bool keep_zero);

}  // namespace twl
