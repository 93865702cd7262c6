// Text-taking forms: files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// ---- Picture files ----
// The name as text; the palette as a caller-owned 768-byte buffer.
int16_t TWLloadimage(int16_t layer, std::string_view name, uint8_t* palette);
int16_t TWLsaveimage(int16_t layer, std::string_view name, const uint8_t* palette, int16_t format);
