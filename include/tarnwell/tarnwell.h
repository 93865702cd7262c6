/* Tarnwell: 320x200, 256-colour graphics, input and sound for the virtual PC.
 *
 *   #include <tarnwell/tarnwell.h>
 *
 *   if (TWLinit(4, 0) != 0) { TWLclose(); return; }   // 4 off-screen layers
 *   TWLinitvga();
 *   TWLclearlayer(1);
 *   ... draw on layer 1 ...
 *   TWLwait(1);                // the next vertical retrace
 *   TWLcopylayer(1, 0);        // show it
 *   TWLclose();
 *   TWLinittext();
 *
 * Numbers are 16-bit; truth values are -1 (true) and 0 (false); failures are
 * small result codes, 0 meaning success. Layer 0 is the screen, 1..N the
 * off-screen layers asked for in TWLinit.
 */
#ifndef TARNWELL_H
#define TARNWELL_H

#include <tarnwell/core.h>
#include <tarnwell/draw.h>
#include <tarnwell/sprite.h>
#include <tarnwell/palette.h>
#include <tarnwell/text.h>
#include <tarnwell/files.h>
#include <tarnwell/input.h>
#include <tarnwell/sound.h>

#endif
