// The current font: installing the default one, and how many glyph rows a
// font draws.
#pragma once

#include "core/state.h"

namespace twl {

// Glyphs 0-127 from the machine's 8x8 character table, 128-255 our own
// drawing of the upper half, every width 8, height 8.
void make_default_font(FontImage& font);
// That font as the current one. Style and back colour are left alone.
void install_default_font(State& s);

// Glyph rows drawn: the font's height, cut to the 8 row bytes a glyph has, so
// a bad height never reaches into the next glyph.
inline int font_rows(const FontImage& font) { return font.height < 8 ? font.height : 8; }

}  // namespace twl
