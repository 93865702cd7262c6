// Text-taking forms of the palette and blender-map routines.
#include <tarnwell/palette.h>
#include <tarnwell/palette_calls.hpp>

namespace {

constexpr size_t kPaletteBytes = 768;

// The text's bytes as a palette buffer, or nullptr when it is too short.
const uint8_t* as_palette(std::string_view text) {
    return text.size() >= kPaletteBytes ? reinterpret_cast<const uint8_t*>(text.data()) : nullptr;
}

}  // namespace

void TWLsetpal(std::string_view palette) {
    if (const uint8_t* p = as_palette(palette)) TWLsetpal(p);
}

void TWLgetpal(std::string& palette) {
    if (palette.size() < kPaletteBytes) palette.resize(kPaletteBytes);
    TWLgetpal(reinterpret_cast<uint8_t*>(palette.data()));
}

void TWLfadein(std::string_view palette) {
    if (const uint8_t* p = as_palette(palette)) TWLfadein(p);
}

void TWLfadeinstep(std::string_view palette) {
    if (const uint8_t* p = as_palette(palette)) TWLfadeinstep(p);
}

int16_t TWLloadbmap(std::string_view filename) { return TWLloadbmap(std::string(filename).c_str()); }

int16_t TWLsavebmap(std::string_view filename) { return TWLsavebmap(std::string(filename).c_str()); }
