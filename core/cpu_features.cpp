#include "core/cpu_features.h"

#include <cstdlib>
#include <cstring>

namespace twl {

Isa host_isa() {
#if TWL_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return Isa::avx2;
    if (__builtin_cpu_supports("sse4.1")) return Isa::sse41;
    return Isa::sse2;
#else
    return Isa::sse41;
#endif
}

Isa kernel_isa() {
    static const Isa level = [] {
        const Isa host = host_isa();
        const char* forced = std::getenv("TWL_KERNELS");
        if (!forced) return host;
        constexpr struct {
            const char* name;
            Isa isa;
        } kNames[] = {{"plain", Isa::plain}, {"sse2", Isa::sse2}, {"sse4.1", Isa::sse41}, {"avx2", Isa::avx2}};
        for (const auto& n : kNames)
            if (std::strcmp(forced, n.name) == 0) return n.isa < host ? n.isa : host;
        return host;
    }();
    return level;
}

}  // namespace twl
