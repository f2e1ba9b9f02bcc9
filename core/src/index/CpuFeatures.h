#pragma once
// Which vector kernels this processor can run, probed once, and the one
// switch tests use to run the narrower kernels too where a wider one would
// serve. Every kernel (the chunk index's scans, the UTF-8 check) asks here.

#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
// The AVX2 and AVX-512 kernels are compiled in (each behind its function
// attributes) and chosen at run time.
#define GLOSSIK_X86_KERNELS 1
#endif

namespace glossik::detail {

// The widest instruction set a kernel may use: 64-byte vectors, 32-byte
// ones, or none (the portable code).
enum class InstructionSet { Widest, Avx2, Portable };

// Limits every kernel to widest and narrower; Widest lifts the limit. Not
// thread-safe: set it before searching.
void UseInstructionSet(InstructionSet widest);
// The instruction sets this machine can run, widest first.
std::vector<InstructionSet> InstructionSetsHere();

// What a kernel runs now, the limit above taken into account.
enum class Kernel { Avx512, Avx2, Portable };
// The chunk index's scans need AVX-512 F and BW, or AVX2, with POPCNT.
Kernel IndexKernel();
// The UTF-8 check and the text forms' scans: the same sets.
Kernel Utf8Kernel();
// Whether the SSE2 shortcuts of the portable code may run.
bool VectorsAllowed();

} // namespace glossik::detail
