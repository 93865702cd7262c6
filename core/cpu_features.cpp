/*
 * Works out which instruction-set level kernels may run at. host_isa() probes the processor, and
 * kernel_isa() lowers that answer when the environment names a smaller level. The choice is made
 * on the first call and kept in a local static, so changing the variable later has no effect.
 */
#include "core/cpu_features.h"

#include <cstdlib>
#include <cstring>

#if TWL_X86
#include <cpuid.h>
#endif

namespace twl {

namespace {

#if TWL_X86
// Whether the processor has everything TWL_TARGET_AVX512 compiles for and
// the operating system saves the opmask and all 32 zmm registers (XCR0 bits
// 1, 2 and 5 to 7).
bool has_avx512() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    constexpr unsigned kPopcnt = 1u << 23, kOsxsave = 1u << 27;
    if ((c & (kPopcnt | kOsxsave)) != (kPopcnt | kOsxsave)) return false;
    // xgetbv is an invalid instruction unless OSXSAVE is set, so the test above has to come first.
    unsigned xcr0_lo, xcr0_hi;
    __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
    constexpr unsigned kZmmState = 0xE6;
    if ((xcr0_lo & kZmmState) != kZmmState) return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    constexpr unsigned kBmi1 = 1u << 3, kAvx2 = 1u << 5, kBmi2 = 1u << 8, kF = 1u << 16, kBw = 1u << 30,
                       kVl = 1u << 31;
    constexpr unsigned kVbmi = 1u << 1, kVbmi2 = 1u << 6;
    constexpr unsigned ebx = kBmi1 | kAvx2 | kBmi2 | kF | kBw | kVl, ecx = kVbmi | kVbmi2;
    return (b & ebx) == ebx && (c & ecx) == ecx;
}
#endif

}  // namespace

Isa host_isa() {
#if TWL_X86
    if (has_avx512()) return Isa::avx512;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return Isa::avx2;
    if (__builtin_cpu_supports("sse4.1")) return Isa::sse41;
    return Isa::sse2;
#else
    // There is no cpuid to ask here, so the level is fixed when the program is built.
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
        } kNames[] = {{"plain", Isa::plain},
                      {"sse2", Isa::sse2},
                      {"sse4.1", Isa::sse41},
                      {"avx2", Isa::avx2},
                      {"avx512", Isa::avx512}};
        // A name can lower the level but not raise it: avx512 on an avx2 host gives avx2, and sse2
        // there gives sse2. A name not in the table leaves the host's level.
        for (const auto& n : kNames)
            if (std::strcmp(forced, n.name) == 0) return n.isa < host ? n.isa : host;
        return host;
    }();
    return level;
}

}  // namespace twl
