// Text-taking forms: input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The character of the lowest held key as a text of one character, "" when
// none (see TWLinkey(char*)).
std::string TWLinkey();
// The pointer image given as its 64 bytes, passed as they are; a shorter
// text is not an image and leaves the pointer as it is.
void TWLsetmouseshape(int16_t hot_x, int16_t hot_y, std::string_view image);
