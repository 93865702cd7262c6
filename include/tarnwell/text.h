/* Tarnwell: text routines. */
#ifndef TARNWELL_TEXT_H
#define TARNWELL_TEXT_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

TWL_END_DECLS

#endif
