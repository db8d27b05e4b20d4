/*
 * Shrinks a range inward to whole large pages and advises Linux to back those; a range that holds
 * no whole page is left alone.
 */
#include "engine/core/large_pages.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace heelwell::engine {

void AdviseLargePages([[maybe_unused]] void* memory, [[maybe_unused]] size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  char* const start = static_cast<char*>(memory);
  const size_t past = reinterpret_cast<uintptr_t>(start) & (kLargePageBytes - 1);
  // A start 0.5 MiB past a 2 MiB boundary skips 1.5 MiB; of 5 MiB, 3.5 remain and 2 are advised.
  const size_t skip = past == 0 ? 0 : kLargePageBytes - past;
  if (bytes <= skip) return;
  const size_t length = (bytes - skip) & ~(kLargePageBytes - 1);
  if (length > 0) madvise(start + skip, length, MADV_HUGEPAGE);
#endif
}

}  // namespace heelwell::engine
