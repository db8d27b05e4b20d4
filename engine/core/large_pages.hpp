#pragma once
// Asks the system to back memory with large pages where it has them (only advice: the memory
// works the same without). Memory that a frame walks through in large amounts then costs the
// processor fewer page-table walks, and its prefetching is not cut short at every small page.
#include <cstddef>

namespace heelwell::engine {

inline constexpr size_t kLargePageBytes = size_t{2} << 20;

// For the whole large pages inside [memory, memory + bytes), best before they are first written.
void AdviseLargePages(void* memory, size_t bytes);

}  // namespace heelwell::engine
