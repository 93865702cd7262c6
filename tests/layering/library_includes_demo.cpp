// Compiled as a library source: must not find demo/menus.h.
#include "demo/menus.h"
