#include "Prefault.h"

namespace glossik::platform {

// Windows has no call that maps fresh, private memory in ahead of its
// first write (PrefetchVirtualMemory reads in pages that have a backing
// store); the pages fault in one by one.
void Prefault(void*, std::size_t) {}

} // namespace glossik::platform
