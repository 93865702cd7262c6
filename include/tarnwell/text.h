/* Tarnwell: bitmap fonts and text.
 *
 *   TWLsettextstyle(2 | 8);                 // bold, underlined
 *   TWLprint(1, "Score", 10, 10, 15);       // layer 1, top-left (10, 10), colour 15
 *   int16_t w = TWLlen("Score");            // its width in pixels
 *   TWLprintstyle(1, "Paused", 160 - TWLlen("Paused") / 2, 96, 14, 1);  // this call only: solid background
 *
 * A font image is 2,305 bytes: 256 glyphs of 8 row bytes (bit 7 leftmost),
 * 256 advance widths, 1 height (rows drawn, 1..8; a larger height draws 8,
 * height 0 none).
 * Style bits: 1 solid background (in the text back colour), 2 bold, 4 italic,
 * 8 underline. Text is drawn only inside the clip box.
 */
#ifndef TARNWELL_TEXT_H
#define TARNWELL_TEXT_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

/* Draws a zero-terminated text at (x, y) in the current style. */
void TWLprint(int16_t layer, const char* text, int16_t x, int16_t y, int16_t colour);
/* The same in the given style for this call only; style 255 means the current style. */
void TWLprintstyle(int16_t layer, const char* text, int16_t x, int16_t y, int16_t colour, int16_t style);
/* Width of a zero-terminated text in pixels in the current style (0 for ""):
 * the sum of the advance widths, plus 1 for bold and, for italic, the font's
 * height byte div 4 as it stands (a height of 12 adds 3, though 8 rows are
 * drawn), each added once per text. */
int16_t TWLlen(const char* text);
/* Installs a caller's 2,305-byte font image as the current font. */
void TWLsetfont(const uint8_t* image);
/* Installs the default 8x8 font and sets the text style to 0. */
void TWLresetfont(void);
/* Sets the text style (its low byte). */
void TWLsettextstyle(int16_t style);
/* Sets the colour painted behind text in the solid-background style. */
void TWLsettextbackcol(int16_t colour);
/* Turns the solid-background style bit on. */
void TWLtextbackon(void);
/* Turns the solid-background style bit off. */
void TWLtextbackoff(void);

TWL_END_DECLS

#endif
