// Compiled as a library source: must not find host/keys.h.
#include "host/keys.h"
