#pragma once
// The look for change patterns (ChangePatterns.h) that the vector kernels of
// the chunk index run beside their own work, written once
// (ChangeScanKernel.inc) and compiled for each instruction set in its
// namespace of simd/Vectors.h.

#include "simd/Vectors.h"
#include "text/ChangePatterns.h"

#include <cstddef>

#define GLOSSIK_KERNEL "index/ChangeScanKernel.inc"
#include "simd/ForEachSet.inc"
