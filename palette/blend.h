// The blending kernels shared by the blender-map drawing routines.
#pragma once
#include <cstddef>
#include <cstdint>

namespace twl {

// A rectangle of `rows` rows of n pixels blended through the 65,536-byte
// blender map: dst[i] <- map[src[i] * 256 + dst[i]] for i < n in each row,
// src holding the colours drawn and dst the layer pixels they are drawn
// over. Rows lie dst_pitch bytes apart in the layer and src_pitch apart in
// the colours (0: the same colours on every row). src and dst must not
// overlap, nor may rows of dst (n <= dst_pitch).
using BlendRows = void (*)(uint8_t* dst, size_t dst_pitch, const uint8_t* src, size_t src_pitch, size_t n,
                           size_t rows, const uint8_t* map);

// The kernels for the opaque and the transparent put mode, the best the
// processor runs; in the transparent one pixels where the drawn colour is 0
// keep their value.
extern const BlendRows kBlendKernels[2];

// The kernel for a put mode, keep_zero for the transparent one.
inline BlendRows blend_kernel(bool keep_zero) { return kBlendKernels[keep_zero]; }

}  // namespace twl
