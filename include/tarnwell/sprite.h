/* Tarnwell: sprite buffers and the puts that draw them.
 *
 *   uint8_t buf[260];                    // TWLsize(0, 0, 15, 15) bytes
 *   TWLget(1, 0, 0, 15, 15, buf);        // capture a 16x16 box of layer 1
 *   TWLsettransput();                    // colour 0 shows what lies below
 *   TWLput(2, 100, 50, buf);             // draw it on layer 2, clipped
 *
 * A sprite buffer is caller-owned memory: a 16-bit word holding the width
 * times 8, a 16-bit word holding the height (both little-endian), then the
 * width x height pixels row by row from the top. The library never keeps a
 * pointer to it. The clipped puts (TWLput, TWLsput, TWLrput, TWLcopybox) draw
 * only inside the clip box, cut to the layer; the put mode decides whether
 * colour 0 is drawn. A layer that does not exist makes every routine do
 * nothing.
 *
 * Out-of-range inputs never reach outside the layer or the buffer:
 * - TWLget stores pixels of the box that lie outside the layer's 320x200 as
 *   colour 0. A box the two words cannot describe (x2 < x1, y2 < y1, wider
 *   than 8,191 pixels, or a buffer of more than 65,535 bytes) stores the
 *   empty sprite: both words 0, nothing else written.
 * - A buffer of width or height 0 draws nothing in every put; no put reads
 *   more than width x height pixels behind the two words.
 * - TWLsput with a new width or height below 1, and TWLrput with zoom 0,
 *   draw nothing.
 */
#ifndef TARNWELL_SPRITE_H
#define TARNWELL_SPRITE_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

/* Bytes a buffer for the box (x1, y1)-(x2, y2) needs: width x height + 4,
 * kept to 16 bits (the whole layer needs 64,004). */
uint16_t TWLsize(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
/* Copies the box (x1, y1)-(x2, y2) of a layer, corners inclusive, into
 * buffer. Ignores the clip box and the put mode. */
void TWLget(int16_t layer, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer);
/* Draws buffer with its top-left pixel at (x, y), through the clip box and
 * in the put mode. Takes the row count from the low byte of the height. */
void TWLput(int16_t layer, int16_t x, int16_t y, const uint8_t* buffer);
/* Draws buffer fast: no clip box, colour 0 drawn. Row r goes to the bytes
 * from offset 320 * (y + r) + x on, offsets taken modulo 65,536; bytes that
 * land at offset 64,000 or above are not written. */
void TWLfput(int16_t layer, int16_t x, int16_t y, const uint8_t* buffer);
/* Put mode 0: colour 0 of a sprite leaves the layer unchanged. */
void TWLsettransput(void);
/* Put mode 1: colour 0 is drawn like any other colour. */
void TWLsetopaqueput(void);

/* Draws buffer stretched or shrunk to new_width x new_height pixels with its
 * top-left pixel at (x, y), sampling the nearest pixel; clip box, put mode. */
void TWLsput(int16_t layer, int16_t x, int16_t y, const uint8_t* buffer, int16_t new_width, int16_t new_height);
/* Draws buffer turned about its centre (width / 2, height / 2) by angle
 * 256ths of a turn, clockwise, and zoomed by zoom percent (100: own size),
 * inside the box of the sprite's own size whose top-left pixel is (x, y).
 * Positions whose source falls outside the sprite stay unchanged; clip box,
 * put mode. Only the low 8 bits of angle count. */
void TWLrput(int16_t layer, int16_t x, int16_t y, const uint8_t* buffer, int16_t angle, uint16_t zoom);

/* Puts the box (x1, y1)-(x2, y2) of layer src with its top-left pixel at
 * (x, y) of layer dst, as TWLget then TWLput would, without a buffer. Nothing
 * is drawn when src equals dst, nor for a box TWLget cannot describe (it
 * stores the empty sprite for those). Maps the window itself and leaves no window
 * page recorded, so the next routine maps its layer afresh. */
void TWLcopybox(int16_t src, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t dst, int16_t x, int16_t y);

TWL_END_DECLS

#endif
