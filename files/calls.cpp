// Text-taking forms of the file routines: each passes a zero-terminated copy
// of its name to the core routine.
#include <tarnwell/files.h>
#include <tarnwell/files_calls.hpp>

#include <cstring>
#include <string>

// ---- Picture files ----

int16_t TWLloadimage(int16_t layer, std::string_view name, uint8_t* palette) {
    return TWLloadimage(layer, std::string(name).c_str(), palette);
}

int16_t TWLsaveimage(int16_t layer, std::string_view name, const uint8_t* palette, int16_t format) {
    return TWLsaveimage(layer, std::string(name).c_str(), palette, format);
}

// ---- Disk and directory queries ----

std::string TWLdir(std::string_view mask, int16_t attribute) {
    std::string m(mask);
    char name[13] = {};
    TWLdir(m.c_str(), attribute, name);
    return std::string(name, strnlen(name, sizeof name));
}

std::string TWLpath() {
    char path[64] = {};
    TWLpath(path);
    return std::string(path, strnlen(path, sizeof path));
}

std::string twl::TWLdrive() { return std::string(1, char(::TWLdrive())); }

void TWLsetdrive(std::string_view drive) {
    if (drive.empty()) return;  // no letter: nothing to select
    unsigned char c = static_cast<unsigned char>(drive[0]);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    TWLsetdrive(int16_t(c - 'A'));
}
