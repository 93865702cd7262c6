// Which vector extensions the host processor offers the pixel kernels. On x86
// the processor is asked once; in the browser build the 128-bit kernels run
// on WebAssembly SIMD (compiled with SSE4.1 translated) and AVX2 is absent.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define TWL_X86 1
// A kernel compiled for SSE4.1 or AVX2 inside a program built for plain x86-64.
#define TWL_TARGET_SSE41 __attribute__((target("sse4.1")))
#define TWL_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define TWL_X86 0
#define TWL_TARGET_SSE41
#endif

namespace twl {

inline bool host_has_avx2() {
#if TWL_X86
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

inline bool host_has_sse41() {
#if TWL_X86
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1");
#else
    return true;
#endif
}

}  // namespace twl
