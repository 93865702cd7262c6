// Compiled as a pc source: must not find core/state.h.
#include "core/state.h"
