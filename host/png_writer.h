// Writing pictures as PNG files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace host {

// Writes a width x height picture of 0xRRGGBB pixels to `path` (opened as
// host/output_file.h says); false on any failure.
bool write_png(const std::string& path, const uint32_t* rgb, int width, int height);
// The same into a stream open for writing, which is left open.
bool write_png(std::FILE* f, const uint32_t* rgb, int width, int height);

}  // namespace host
