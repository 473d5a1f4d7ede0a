#include "platform/memory_reuse.h"

#if CATALOGUE_HAVE_MALLOPT
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

void keepFreedMemoryForReuse() {
#if CATALOGUE_HAVE_MALLOPT && defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
  // Pieces up to 32 MiB, the most the allocator takes here, come from its own heap, and what
  // is freed at the heap's top is not given back.
  constexpr int kLargestFromTheHeap = 32 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargestFromTheHeap);
  mallopt(M_TRIM_THRESHOLD, -1);
#endif
}

void touchAllPages(void* start, std::size_t size) {
#if defined(MADV_POPULATE_WRITE)
  // madvise takes whole pages: the part of the piece from its first page boundary on.
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t skip = (page - reinterpret_cast<std::uintptr_t>(start) % page) % page;
  if (size > skip + page) {
    char* const from = static_cast<char*>(start) + skip;
    if (::madvise(from, (size - skip) / page * page, MADV_POPULATE_WRITE) == 0) return;
  }
#endif
  std::memset(start, 0, size);
}
