#include "platform/memory_reuse.h"

#include <malloc.h>

#include <cstddef>

void keepFreedMemoryForReuse() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
  // Pieces up to 32 MiB, the most the allocator takes here, come from its own heap, and what
  // is freed at the heap's top is not given back.
  constexpr int kLargestFromTheHeap = 32 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargestFromTheHeap);
  mallopt(M_TRIM_THRESHOLD, -1);
#endif
}
