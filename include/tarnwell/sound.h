/* Tarnwell: sound routines. */
#ifndef TARNWELL_SOUND_H
#define TARNWELL_SOUND_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

TWL_END_DECLS

#endif
