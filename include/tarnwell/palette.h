/* Tarnwell: the palette (the VGA DAC) and the blender map.
 *
 *   uint8_t title[768];                // 256 x red, green, blue, 0..63 each
 *   TWLgetpal(title);                  // keep the colours shown now
 *   TWLfadeto(0, 0, 0);                // fade everything to black, one unit per retrace
 *   ... draw ...
 *   TWLfadein(title);                  // and back
 *
 *   if (TWLinitbmap() == 0) {          // the 64 KiB blender map
 *       TWLsetbmap(1, 7, 200);         // colour 1 drawn over colour 7 gives 200
 *       TWLbboxf(1, 0, 0, 99, 99, 1);  // a box of colour 1 through the map
 *   }
 *
 * Components are 0..63 (the DAC keeps six bits); colour arguments use their
 * low byte. The palette routines keep no state and work before TWLinit.
 */
#ifndef TARNWELL_PALETTE_H
#define TARNWELL_PALETTE_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

/* Sets one DAC colour. */
void TWLsetcol(int16_t colour, int16_t red, int16_t green, int16_t blue);
/* Reads one DAC colour into *red, *green, *blue (0..63 each). */
void TWLgetcol(int16_t colour, int16_t* red, int16_t* green, int16_t* blue);
/* The colour, 0..255, none of whose components is farther from (red, green,
 * blue) than those of the best colour before it; ties go to the higher colour. */
int16_t TWLfindcol(int16_t red, int16_t green, int16_t blue);
/* Sets all 256 colours from a 768-byte palette buffer. */
void TWLsetpal(const uint8_t* palette);
/* Reads all 256 colours into a 768-byte palette buffer. */
void TWLgetpal(uint8_t* palette);
/* Fades every colour toward the palette buffer, one unit per component and
 * one pass per vertical retrace, until they are equal (targets taken mod 64). */
void TWLfadein(const uint8_t* palette);
/* One pass of TWLfadein: waits for the retrace, moves every component one unit. */
void TWLfadeinstep(const uint8_t* palette);
/* Fades every colour toward (red, green, blue) until all equal it (mod 64). */
void TWLfadeto(int16_t red, int16_t green, int16_t blue);
/* One pass of TWLfadeto. */
void TWLfadetostep(int16_t red, int16_t green, int16_t blue);
/* Sets all 256 colours to black at once. */
void TWLclearpal(void);

/* Blender map entry (foreground, background) <- colour; nothing without a map. */
void TWLsetbmap(int16_t foreground, int16_t background, int16_t colour);
/* The entry (foreground, background), 0..255, or -1 when no map exists. */
int16_t TWLgetbmap(int16_t foreground, int16_t background);
/* Reads the 65,536-byte map from a file. Returns 0 ok, 1 no map, 2 cannot
 * open, 3 a read failed or the file is shorter than the map. */
int16_t TWLloadbmap(const char* filename);
/* Writes the map to a file. Returns 0 ok, 1 no map, 2 cannot create,
 * 3 a write failed or the disk took fewer bytes than the map. */
int16_t TWLsavebmap(const char* filename);
/* Replaces every pixel p of the box (x1,y1)-(x2,y2) by entry (colour, p);
 * not clipped, corners cut to the layer; nothing without a map. */
void TWLbboxf(int16_t layer, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
/* Puts a sprite buffer at (x, y) as TWLput does, each written sprite colour s
 * over layer pixel p becoming entry (s, p); nothing without a map. */
void TWLbput(int16_t layer, int16_t x, int16_t y, const uint8_t* buffer);

TWL_END_DECLS

#endif
