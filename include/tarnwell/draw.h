/* Tarnwell: the clip box and everything drawn from coordinates.
 *
 *   TWLsetclipbox(0, 20, 319, 179);          // draw only in rows 20..179
 *   TWLboxf(1, 0, 0, 319, 199, 1);           // fill layer 1 (ignores the box)
 *   TWLline(1, 0, 0, 319, 199, 15);          // clipped to the box
 *   TWLgtri(1, 160, 0, 1, 0, 199, 31, 319, 199, 63);
 *   TWLscroll(1, 0, -1);                     // everything one row up
 *
 * Pixel (x, y) of a layer is byte 320 * y + x; colours are the low byte of
 * the colour argument. The clip box holds two opposite corners, inclusive,
 * and starts as the whole layer (0, 0)-(319, 199). TWLpset, TWLline,
 * TWLtri, TWLgtri and TWLellipse write only inside it; TWLpoint, TWLbox,
 * TWLboxf and TWLscroll ignore it. A layer that does not exist makes every
 * routine do nothing (TWLpoint gives 0).
 *
 * No routine reads or writes outside a layer's 64,000 pixels, whatever the
 * numbers:
 * - The clip box is stored as given but used cut to the layer, so a box
 *   reaching outside the layer clips at the layer's edge, and a box wholly
 *   outside it lets nothing be drawn.
 * - TWLpoint outside the layer gives 0. TWLbox and TWLboxf draw only the
 *   pixels of their figure that lie inside the layer. TWLboxf with x2 < x1 or
 *   y2 < y1 draws nothing.
 * - Lines and triangles are computed in wide arithmetic, so coordinate and
 *   colour differences beyond 16 bits give the same figures as small ones.
 * - TWLscroll moves by 320 * dy + dx bytes without 16-bit wrap-around; a
 *   distance of 64,000 or more in either direction changes nothing.
 * - TWLellipse with a negative radius draws nothing; radii above 181 step in
 *   wide arithmetic and give the outline their smaller kin would.
 */
#ifndef TARNWELL_DRAW_H
#define TARNWELL_DRAW_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

/* Sets the clip box to the rectangle with corners (x1, y1) and (x2, y2),
 * given in any order. */
void TWLsetclipbox(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
/* Sets pixel (x, y) to colour when it lies inside the clip box. */
void TWLpset(int16_t layer, int16_t x, int16_t y, int16_t colour);
/* The colour 0..255 of pixel (x, y), clip box or not; 0 outside the layer. */
int16_t TWLpoint(int16_t layer, int16_t x, int16_t y);
/* Draws a Bresenham line from (x1, y1) to (x2, y2), both ends included,
 * clipped pixel by pixel. A line and its reverse need not cover the same
 * pixels. */
void TWLline(int16_t layer, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
/* Draws a rectangle outline: rows y1 and y2 from x1 to x2, sides at x1 and
 * x2 between them. Corners are not reordered: with y2 <= y1 only row y1 is
 * drawn; with x2 < x1 each row holds only the pixel at x1, and that only
 * when x1 - x2 is even. */
void TWLbox(int16_t layer, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);
/* Fills the rectangle x1..x2 by y1..y2. */
void TWLboxf(int16_t layer, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);

/* Fills a triangle in one colour, clipped. Edges are walked in 16.16 fixed
 * point rounding down, so an edge running right may end one column short. */
void TWLtri(int16_t layer, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t colour);
/* Fills a triangle with the colour numbers at its vertices interpolated down
 * the edges and across each row, clipped; a row's step is its colour
 * difference divided by its pixel count. Writes the low 8 bits. */
void TWLgtri(int16_t layer, int16_t x1, int16_t y1, int16_t colour1, int16_t x2, int16_t y2, int16_t colour2, int16_t x3,
             int16_t y3, int16_t colour3);

/* Moves the layer's 64,000 pixels as one run by 320 * dy + dx bytes (a pixel
 * leaving a row at one side enters the next row at the other); the vacated
 * pixels keep their old values. */
void TWLscroll(int16_t layer, int16_t dx, int16_t dy);
/* Draws the outline of the ellipse centred at (x, y) with horizontal radius
 * a and vertical radius b, clipped point by point. */
void TWLellipse(int16_t layer, int16_t x, int16_t y, int16_t a, int16_t b, int16_t colour);

TWL_END_DECLS

#endif
