/* Tarnwell: common definitions of the C interface. */
#ifndef TARNWELL_TYPES_H
#define TARNWELL_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
#define TWL_BEGIN_DECLS extern "C" {
#define TWL_END_DECLS }
#else
#define TWL_BEGIN_DECLS
#define TWL_END_DECLS
#endif

#define TWL_TRUE ((int16_t)-1)
#define TWL_FALSE ((int16_t)0)

#endif
