/* Tarnwell: start-up, shutdown and layers.
 *
 * Layers: 0 is the screen (video memory at A000:0000), 1..N the off-screen
 * layers of 64 KiB each in expanded memory. Pixel (x, y) is byte 320*y + x.
 * A layer number outside 0..N, or an off-screen layer while the library holds
 * no expanded memory, makes every routine do nothing.
 */
#ifndef TARNWELL_CORE_H
#define TARNWELL_CORE_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

/* Checks the processor, installs the default font, obtains one 64 KiB block
 * of expanded memory per layer and per sound slot (layers cleared to 0, slots
 * to 128), calibrates the joysticks and hooks up the mouse driver.
 * Returns 0 ok, 1 processor older than a 386, 2 no expanded-memory manager,
 * 3 not enough free expanded memory (also when the manager refuses the
 * allocation itself, as it does for a page count past 32,767). */
int16_t TWLinit(int16_t layers, int16_t slots);
/* Gives back the keyboard vector, sound interrupt, expanded memory, blender
 * map and mouse event handler, whichever are held. Safe to call twice. */
void TWLclose(void);
/* The library id, 287. */
int16_t TWLid(void);
/* Segment of the expanded-memory window, 0 before TWLinit obtained any. */
uint16_t TWLframeseg(void);
/* Obtains the blender map's 64 KiB of conventional memory, filled so that
 * drawing through it changes nothing. Returns 0 ok, 1 not obtained. */
int16_t TWLinitbmap(void);

/* Copies the 64,000 pixels of layer src onto layer dst (between two
 * off-screen layers all 65,536 bytes). */
void TWLcopylayer(int16_t src, int16_t dst);
/* The same with colour 0 of src transparent. */
void TWLcopytranslayer(int16_t src, int16_t dst);
/* Sets all 65,536 bytes of a layer to 0. */
void TWLclearlayer(int16_t layer);
/* 320x200 256-colour mode (clears the screen, default colours); resets the
 * mouse pointer's range, shape and speed when a mouse driver was found. */
void TWLinitvga(void);
/* 80x25 text mode. */
void TWLinittext(void);
/* Waits for the start of `count` vertical retraces (0 means 65,536). */
void TWLwait(uint16_t count);

/* ---- Bits and sorting ----
 * Bit numbers count from 0 (least significant) to 15; any other number,
 * negative ones included, names no bit: setting, clearing and flipping it
 * change nothing, reading it gives 0. */

/* value with the bit set. */
int16_t TWLsetbit(int16_t value, int16_t bit);
/* value with the bit cleared. */
int16_t TWLresetbit(int16_t value, int16_t bit);
/* -1 if the bit of value is set, else 0. */
int16_t TWLreadbit(int16_t value, int16_t bit);
/* value with the bit inverted. */
int16_t TWLtogglebit(int16_t value, int16_t bit);
/* value shifted left count times (0 for a count of 16 or more, or negative). */
int16_t TWLshiftleft(int16_t value, int16_t count);
/* value shifted right count times, zeros coming in at the top (0 for a count
 * of 16 or more, or negative). */
int16_t TWLshiftright(int16_t value, int16_t count);
/* Sorts count values ascending in place; a count below 2 changes nothing. */
void TWLsort(int16_t* values, int16_t count);
/* Mask of the highest set bit among the low 8 bits of value (0 if none);
 * records its number, 7..0 or 255 for none, as the high-bit result. */
int16_t TWLhighbit(int16_t value);

TWL_END_DECLS

#endif
