// Text-taking forms: text. Each copies its text and appends the terminator;
// a text holding a 0 ends there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

void TWLprint(int16_t layer, std::string_view text, int16_t x, int16_t y, int16_t colour);
void TWLprintstyle(int16_t layer, std::string_view text, int16_t x, int16_t y, int16_t colour, int16_t style);
int16_t TWLlen(std::string_view text);
// The font image given as its 2,305 bytes; a shorter text is not a font and
// leaves the current font as it is.
void TWLsetfont(std::string_view image);
