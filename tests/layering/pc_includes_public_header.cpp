// Compiled as a pc source: must not find the library's public headers.
#include <tarnwell/tarnwell.h>
