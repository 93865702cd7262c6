/* Tarnwell: files routines. */
#ifndef TARNWELL_FILES_H
#define TARNWELL_FILES_H

#include <tarnwell/types.h>

TWL_BEGIN_DECLS

TWL_END_DECLS

#endif
