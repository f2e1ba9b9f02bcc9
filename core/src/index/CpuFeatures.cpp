/*
 * Kernel choice combines two function-local statics, the probe result and a limit that starts at
 * Widest; the limit can only narrow what the probe found.
 */
#include "index/CpuFeatures.h"

#include "simd/ProcessorSets.h"

namespace glossik::detail {
namespace {

using Features = ProcessorSets;

const Features& Here()
{
    static const Features features = ProbeProcessor();
    return features;
}

InstructionSet& Limit()
{
    static InstructionSet limit = InstructionSet::Widest;
    return limit;
}

} // namespace

void UseInstructionSet(InstructionSet widest)
{
    Limit() = widest;
}

// Reads the probe alone, so the list stays the same whatever limit is set.
std::vector<InstructionSet> InstructionSetsHere()
{
    std::vector<InstructionSet> sets;
    if (Here().avx2 && Here().popcnt) {
        if (Here().avx512)
            sets.push_back(InstructionSet::Widest);
        sets.push_back(InstructionSet::Avx2);
    }
    sets.push_back(InstructionSet::Portable);
    return sets;
}

Kernel IndexKernel()
{
    const Features& f = Here();
    // With the limit at Avx2, an AVX-512 machine fails this test and falls to the next.
    if (f.avx512 && f.popcnt && Limit() == InstructionSet::Widest)
        return Kernel::Avx512;
    if (f.avx2 && f.popcnt && Limit() != InstructionSet::Portable)
        return Kernel::Avx2;
    return Kernel::Portable;
}

Kernel Utf8Kernel()
{
    return IndexKernel(); // built for the same sets (simd/ForEachSet.inc)
}

bool VectorsAllowed()
{
    // True under Avx2 as well, even where IndexKernel falls back to Portable.
    return Limit() != InstructionSet::Portable;
}

} // namespace glossik::detail
