// Font and style settings.
#include <tarnwell/text.h>

#include <cstring>

#include "pc/machine.h"
#include "pc/rom_font.h"
#include "text/font.h"

namespace twl {

void make_default_font(FontImage& font) {
    std::memcpy(font.glyphs, machine().memory().at(pc::kRomSeg, pc::kRomFontOff), 128 * 8);
    // The upper half is the drawing the machine's text mode shows.
    std::memcpy(font.glyphs[128], pc::kRomFont8x8[128], 128 * 8);
    std::memset(font.widths, 8, sizeof font.widths);
    font.height = 8;
}

void install_default_font(State& s) { make_default_font(s.font); }

}  // namespace twl

using namespace twl;

// Copies a whole FontImage, so the caller's buffer must hold that many bytes and may be reused
// afterwards. The height is stored unchecked; font_rows cuts it to 8 when text is drawn.
void TWLsetfont(const uint8_t* image) { std::memcpy(&state().font, image, sizeof(FontImage)); }

// Clears the style too, but the back colour stays as last set.
void TWLresetfont(void) {
    State& s = state();
    install_default_font(s);
    s.text_style = 0;
}

// Keeps the low byte: 1 back colour, 2 bold, 4 italic, 8 underline. TWLprintstyle uses it only
// when passed style 255.
void TWLsettextstyle(int16_t style) { state().text_style = uint8_t(style); }

void TWLsettextbackcol(int16_t colour) { state().text_back_colour = uint8_t(colour); }

void TWLtextbackon(void) { state().text_style |= 1; }

// Clears bit 0 alone, so style 7 becomes 6, still bold and italic.
void TWLtextbackoff(void) { state().text_style &= uint8_t(~1); }
