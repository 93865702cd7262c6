// Whole-run pixel kernels shared by the layer routines and the puts.
#pragma once
#include <cstddef>
#include <cstdint>

namespace twl {

// dst[i] = src[i] where src[i] != 0; colour 0 leaves dst unchanged.
void copy_transparent(uint8_t* dst, const uint8_t* src, size_t n);

}  // namespace twl
