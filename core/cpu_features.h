// Picking a kernel by processor feature, the one way every routine with
// variants does it:
//
//   const Kernel kCopy = pick_kernel<Kernel>({{Isa::plain, copy_bytes},
//                                             {Isa::sse2, copy_sse2},
//                                             {Isa::avx2, copy_avx2}});
//
// gives the variant of the highest level not above kernel_isa(): the best the
// processor offers, or lower when the environment variable TWL_KERNELS names
// a level (plain, sse2, sse4.1, avx2, avx512), so that tests run each variant
// on one machine. A routine without a variant that low gets its lowest. On x86
// the processor is asked once; in the browser build the 128-bit kernels run on
// WebAssembly SIMD (compiled with SSE4.1 translated) and AVX2 is absent.
#pragma once
#include <cstdint>
#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#define TWL_X86 1
// A kernel compiled for SSE4.1, AVX2 or AVX-512 inside a program built for
// plain x86-64. The avx512 level is AVX-512 F, BW, VL, VBMI and VBMI2 (byte
// and word permutes, compress and expand) with BMI1, BMI2 and POPCNT, which
// every such processor has.
#define TWL_TARGET_SSE41 __attribute__((target("sse4.1")))
#define TWL_TARGET_AVX2 __attribute__((target("avx2")))
#define TWL_TARGET_AVX512 \
    __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))
#else
#define TWL_X86 0
#define TWL_TARGET_SSE41
#endif

namespace twl {

// Instruction-set levels a kernel is built for, lowest first. plain is code
// without vector intrinsics.
enum class Isa : uint8_t { plain, sse2, sse41, avx2, avx512 };

// The level kernels run at (read once).
Isa kernel_isa();
// The highest level the processor offers.
Isa host_isa();

template <class Fn>
struct Variant {
    Isa isa;
    Fn fn;
};

template <class Fn>
Fn pick_kernel(std::initializer_list<Variant<Fn>> variants) {
    const Isa level = kernel_isa();
    const Variant<Fn>* best = nullptr;
    const Variant<Fn>* lowest = variants.begin();
    for (const Variant<Fn>& v : variants) {
        if (v.isa < lowest->isa) lowest = &v;
        if (v.isa <= level && (!best || v.isa > best->isa)) best = &v;
    }
    return (best ? best : lowest)->fn;
}

}  // namespace twl
