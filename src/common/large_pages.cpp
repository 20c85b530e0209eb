/*
 * Marks the whole 2 MiB pages inside a large buffer for transparent huge pages through madvise; on
 * other builds it compiles to nothing.
 */
#include "common/large_pages.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velmo::common {

void ask_for_large_pages([[maybe_unused]] void* data, [[maybe_unused]] size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (size < large_buffer_size) return;
  constexpr uintptr_t large_page = 2 * 1024 * 1024;
  // Start rounds up and end rounds down: 4 MiB at 0x1FF000 advises only 0x200000 to 0x400000,
  // leaving the partial pages at both ends alone.
  const auto begin = (reinterpret_cast<uintptr_t>(data) + large_page - 1) & ~(large_page - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data) + size) & ~(large_page - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace velmo::common
