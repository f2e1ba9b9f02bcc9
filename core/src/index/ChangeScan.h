#pragma once
// The look for change patterns (ChangePatterns.h) that the vector kernels of
// the chunk index run beside their own work, written once
// (ChangeScanKernel.inc) and compiled for each instruction set in its
// namespace of simd/Vectors.h.

#include "simd/Vectors.h"
#include "text/ChangePatterns.h"

#include <cstddef>

#if defined(GLOSSIK_X86_KERNELS)

namespace glossik::detail {

GLOSSIK_TARGET_BEGIN("avx2")
namespace avx2 {
#include "index/ChangeScanKernel.inc"
} // namespace avx2
GLOSSIK_TARGET_END

GLOSSIK_TARGET_BEGIN("avx512f,avx512bw")
namespace avx512 {
#include "index/ChangeScanKernel.inc"
} // namespace avx512
GLOSSIK_TARGET_END

} // namespace glossik::detail

#endif
