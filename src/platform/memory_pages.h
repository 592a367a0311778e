#pragma once

#include <cstddef>

namespace kalvendo {

// Zeroed memory of bytes straight from the system. When hugeAligned, the memory is
// aligned to its size and the system is asked to back it with huge pages, which
// saves most of the page faults of a large catalogue. Throws std::bad_alloc when
// the system has none.
void* mapZeroedPages(std::size_t bytes, bool hugeAligned);
// Zeroed memory of bytes, a power of two, aligned to its size, in pages of the
// ordinary size. Throws std::bad_alloc when the system has none.
void* mapAlignedPages(std::size_t bytes);
void unmapPages(void* memory, std::size_t bytes);
// Hands the pages that the heap holds free back to the system, after a command
// that freed much: the heap keeps what it frees for later use otherwise, and the
// process would stay as large as it ever was.
void giveBackFreeMemory();

} // namespace kalvendo
