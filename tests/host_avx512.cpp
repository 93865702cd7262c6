// Configure-time probe: exits 0 when the processor runs the avx512 kernels.
#include "core/cpu_features.h"

int main() { return twl::host_isa() >= twl::Isa::avx512 ? 0 : 1; }
