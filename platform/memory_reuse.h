#pragma once

#include <cstddef>

// Has the allocator keep the memory the program frees for its own next allocations instead of
// handing it back to the system at once. A session frees and takes again large pieces (a sort's
// keys, a lay-out's copy of a playlist), and memory taken fresh from the system costs a page
// fault for every 4 KiB on first touch; kept, it costs nothing the second time. The price is
// that the process keeps the size it once reached until it ends.
void keepFreedMemoryForReuse();

// Has the kernel fault in every page of [start, start + size) in one call where it can, and
// writes zeros over it where it cannot: one forward pass of page faults before a piece is
// used, instead of faults among scattered reads. The bytes are zero or unchanged.
void touchAllPages(void* start, std::size_t size);
