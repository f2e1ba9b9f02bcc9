#pragma once
// Mapping in fresh memory before it is written whole: one call instead of a
// page fault a page. Touching fresh memory is the most expensive step of a
// load, and on a virtual machine a fault can cost as much as reading tens
// of kilobytes from the page cache.

#include <cstddef>

namespace glossik::platform {

// Maps in the whole pages inside [p, p + size); the pages at either end,
// which may hold other memory, are left as they are. Keeps errno.
void Prefault(void* p, std::size_t size);

} // namespace glossik::platform
