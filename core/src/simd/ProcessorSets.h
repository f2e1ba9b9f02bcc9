#pragma once
// What the processor and the operating system let the kernels run, asked of
// the processor itself: three CPUID leaves and XGETBV. The compiler's own
// probe (__builtin_cpu_supports) reads a dozen leaves in a constructor
// before main, and a CPUID leaf traps to the hypervisor on a virtual
// machine: it was a tenth of the companion's start on one.

#include "index/CpuFeatures.h"

#if defined(GLOSSIK_X86_KERNELS)
#include <cpuid.h>
#endif

namespace glossik::detail {

struct ProcessorSets {
    bool avx2 = false, popcnt = false, avx512 = false; // avx512: F and BW
};

inline ProcessorSets ProbeProcessor()
{
    ProcessorSets sets;
#if defined(GLOSSIK_X86_KERNELS)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_max(0, nullptr) < 7 || !__get_cpuid(1, &a, &b, &c, &d))
        return sets;
    sets.popcnt = (c >> 23) & 1;
    const bool osSaves = (c >> 27) & 1, avx = (c >> 28) & 1;
    if (!osSaves || !avx)
        return sets;
    // Which vector registers the operating system saves: XMM and YMM, then
    // the AVX-512 mask and upper registers.
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 0x6) != 0x6)
        return sets;
    __cpuid_count(7, 0, a, b, c, d);
    sets.avx2 = (b >> 5) & 1;
    sets.avx512 = sets.avx2 && (low & 0xE0) == 0xE0 && ((b >> 16) & 1) && ((b >> 30) & 1);
#endif
    return sets;
}

} // namespace glossik::detail
