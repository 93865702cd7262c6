/* Tarnwell: sprite routines. */
#ifndef TARNWELL_SPRITE_H
#define TARNWELL_SPRITE_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

TWL_END_DECLS

#endif
