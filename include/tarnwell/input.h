/* Tarnwell: keyboard handler, joysticks and mouse.
 *
 *   TWLinstallkeyboard();                    // the library's own keyboard handler
 *   while (!TWLkey(0x01)) {                  // until Esc is held
 *       if (TWLkey(0x4B)) x -= 2;            // left arrow: any number of keys at once
 *       TWLpolljoy(0);                       // once per frame
 *       if (TWLjoydetected(0) && TWLjoymove(0, 3)) x += 2;   // stick 0 pushed right
 *       if (TWLmousedetected() && TWLmouselb()) TWLpset(0, TWLmousex(), TWLmousey(), 15);
 *       TWLwait(1);
 *   }
 *   TWLremovekeyboard();                     // the BIOS keyboard works again
 *
 * Keyboard. While the handler is installed every key has one byte in the
 * key-state table (index: its set-1 make code 0..127), 1 while it is held.
 * The handler does not pass keys on: the BIOS keyboard buffer stays empty and
 * the BIOS shift flags are not kept. Prefix bytes are not treated specially:
 * E0h clears entry 60h and E1h entry 61h, and a key of the grey cluster shares
 * its entry with its twin on the main block or keypad (grey Up is 48h, as
 * keypad 8). Scan codes outside 0..127 are in no table: TWLkey answers false,
 * TWLasc 0, and TWLwaitforkey returns at once.
 *
 * Joysticks. Numbers 0 and 1 are the two sticks on the game port; 2 is stick
 * 0 used as a four-button stick (stick 1's two buttons as its buttons 2 and
 * 3). Positions are counts of turns of the sampling loop, compared only with
 * the centre taken by the calibration (TWLinit runs it; the sticks must be at
 * rest then) and the dead zone (40 at start). Any other joystick number does
 * nothing: TWLjoydetected, TWLjoymove and TWLjoyfire answer false and
 * TWLpolljoy samples nothing. A stick that never answers times out after
 * 65,535 turns with interrupts off, and its axes then read 65,534 (as signed
 * numbers, -2), not their old counts: check TWLjoydetected before using a
 * stick.
 *
 * Mouse. The library registers an event handler with the mouse driver
 * (INT 33h) in TWLinit; the readers return what the driver last reported.
 * Coordinates are screen pixels (the driver's horizontal units are doubled
 * and halved for you). Without a driver TWLmousedetected is false, the
 * readers give 0 and every other mouse routine does nothing. A pointer image
 * is 64 bytes: 16 screen-mask words (ANDed into the screen), then 16
 * pointer-mask words (XORed over it), one per row from the top, little-endian,
 * bit 15 the leftmost column.
 */
#ifndef TARNWELL_INPUT_H
#define TARNWELL_INPUT_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

/* ---- Keyboard ---- */

/* Installs the keyboard handler on interrupt 9 (nothing if it is installed). */
void TWLinstallkeyboard(void);
/* Puts the previous handler and the lock flags of install time back and
 * clears the key-state table (nothing if the handler is not installed). */
void TWLremovekeyboard(void);
/* -1 while the key with this scan code is held, else 0. */
int16_t TWLkey(int16_t scan);
/* Waits for a key to be pressed and released and returns its scan code; -1 at
 * once when the handler is not installed. */
int16_t TWLwaitkey(void);
/* Waits until the key with this scan code has been pressed and released;
 * returns at once when the handler is not installed. */
void TWLwaitforkey(int16_t scan);
/* Character code (0..255) of a scan code from the shifted table when shift is
 * non-zero, else from the unshifted one; 0 when the key types nothing. */
int16_t TWLasc(int16_t scan, int16_t shift);
/* Writes the character of the lowest held key (Shift keys aside), after
 * waiting for that key's release, as a zero-terminated text into `text` (2
 * bytes); "" when no key is held or the key types nothing. Does not wait for a
 * key to be pressed. */
void TWLinkey(char* text);

/* ---- Joysticks ---- */

/* -1 if the last calibration found the stick (number 2 asks about stick 0). */
int16_t TWLjoydetected(int16_t stick);
/* Samples the game port into the stick's position and button states. */
void TWLpolljoy(int16_t stick);
/* -1 if the stick, as last polled, is pushed in the direction: 0 up, 1 down,
 * 2 left, any other value right (at least the dead zone from its centre). */
int16_t TWLjoymove(int16_t stick, int16_t direction);
/* -1 if the button was held at the last sampling. Sticks 0 and 1: button 0,
 * any other value the second. Number 2: buttons 0..2, any other value 3. */
int16_t TWLjoyfire(int16_t stick, int16_t button);
/* Finds which sticks answer and takes their positions now as their centres. */
void TWLcalibratejoy(void);
/* Sets the dead zone, in counts. */
void TWLsetjoysens(int16_t counts);

/* ---- Mouse ---- */

/* -1 if TWLinit found a mouse driver. */
int16_t TWLmousedetected(void);
/* Pointer position in screen pixels, as last reported by the driver. */
int16_t TWLmousex(void);
int16_t TWLmousey(void);
/* -1 while the left (right) button is held, as last reported. */
int16_t TWLmouselb(void);
int16_t TWLmouserb(void);
/* Moves the pointer; TWLmousex/y follow at the driver's next report. */
void TWLsetmousepos(int16_t x, int16_t y);
/* Shows (hides) the pointer; showing twice and hiding once hides it. */
void TWLmouseshow(void);
void TWLmousehide(void);
/* Keeps the pointer inside the box (x1, y1)-(x2, y2). */
void TWLmouserange(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
/* Sets the pointer image (64 bytes, see above) with its hot spot. */
void TWLsetmouseshape(int16_t hot_x, int16_t hot_y, const uint8_t* image);
/* Sets the speed in mickeys per 8 screen pixels (default 16 and 16). */
void TWLsetmousespeed(int16_t horizontal, int16_t vertical);
/* Whole screen as range, the arrow pointer, default speed. */
void TWLresetmouse(void);

TWL_END_DECLS

#endif
