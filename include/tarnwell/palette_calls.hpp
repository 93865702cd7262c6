// Text-taking forms: palette and blender map.
//
// A palette text is the 768-byte palette buffer itself (256 x red, green,
// blue). A text shorter than 768 characters is not a palette: the routines
// taking one then do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

void TWLsetpal(std::string_view palette);
// Overwrites the first 768 characters with the DAC's colours, growing a
// shorter text to 768 first.
void TWLgetpal(std::string& palette);
void TWLfadein(std::string_view palette);
void TWLfadeinstep(std::string_view palette);
int16_t TWLloadbmap(std::string_view filename);
int16_t TWLsavebmap(std::string_view filename);
