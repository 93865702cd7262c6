// Compiled as a host source: must not find core/state.h.
#include "core/state.h"
