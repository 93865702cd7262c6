// Text-taking forms of the file routines: each passes a zero-terminated copy
// of its name to the core routine.
#include <tarnwell/files.h>
#include <tarnwell/files_calls.hpp>

#include <string>

// ---- Picture files ----

int16_t TWLloadimage(int16_t layer, std::string_view name, uint8_t* palette) {
    return TWLloadimage(layer, std::string(name).c_str(), palette);
}

int16_t TWLsaveimage(int16_t layer, std::string_view name, const uint8_t* palette, int16_t format) {
    return TWLsaveimage(layer, std::string(name).c_str(), palette, format);
}
