// Writing pictures as PNG files.
#pragma once
#include <cstdint>
#include <string>

namespace host {

// Writes a width x height picture of 0xRRGGBB pixels; false on any failure.
bool write_png(const std::string& path, const uint32_t* rgb, int width, int height);

}  // namespace host
