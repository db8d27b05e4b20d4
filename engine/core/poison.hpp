#pragma once
// Marks memory that no one may read as such under AddressSanitizer, so that a use after it was
// given back is caught; nothing without it.
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define HEELWELL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEELWELL_ASAN 1
#endif
#endif
#if HEELWELL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace heelwell::engine {

inline void Poison([[maybe_unused]] void* p, [[maybe_unused]] size_t bytes) {
#if HEELWELL_ASAN
  ASAN_POISON_MEMORY_REGION(p, bytes);
#endif
}

inline void Unpoison([[maybe_unused]] void* p, [[maybe_unused]] size_t bytes) {
#if HEELWELL_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
}

}  // namespace heelwell::engine
