// Text-taking forms: files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// ---- Picture files ----
// The name as text; the palette as a caller-owned 768-byte buffer.
int16_t TWLloadimage(int16_t layer, std::string_view name, uint8_t* palette);
int16_t TWLsaveimage(int16_t layer, std::string_view name, const uint8_t* palette, int16_t format);

// ---- Disk and directory queries ----
// The name found, "" when there is none (TWLdir("", attribute) goes on).
std::string TWLdir(std::string_view mask, int16_t attribute);
// The current directory of the current drive, "" in the root.
std::string TWLpath();
// Selects the drive of the text's first letter ("c" and "C": drive 2); an
// empty text selects nothing.
void TWLsetdrive(std::string_view drive);
namespace twl {
// The current drive letter as text ("C"). TWLdrive() in the global
// namespace is the C routine giving its character code.
std::string TWLdrive();
}  // namespace twl
