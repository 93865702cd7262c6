/* Tarnwell: palette routines. */
#ifndef TARNWELL_PALETTE_H
#define TARNWELL_PALETTE_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

TWL_END_DECLS

#endif
