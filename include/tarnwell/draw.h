/* Tarnwell: draw routines. */
#ifndef TARNWELL_DRAW_H
#define TARNWELL_DRAW_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

TWL_END_DECLS

#endif
