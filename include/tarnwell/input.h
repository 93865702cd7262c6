/* Tarnwell: input routines. */
#ifndef TARNWELL_INPUT_H
#define TARNWELL_INPUT_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

TWL_END_DECLS

#endif
