#include "platform/memory_pages.h"

#include <cstdint>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <new>
#include <sys/mman.h>

namespace kalvendo {

void* mapZeroedPages(std::size_t bytes, bool hugeAligned) {
    const std::size_t mapped = hugeAligned ? 2 * bytes : bytes;
    void* memory =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    if (!hugeAligned)
        return memory;
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t aligned = (start + bytes - 1) & ~(bytes - 1);
    if (aligned > start)
        ::munmap(memory, aligned - start);
    if (aligned + bytes < start + mapped)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), start + mapped - aligned - bytes);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void unmapPages(void* memory, std::size_t bytes) {
    ::munmap(memory, bytes);
}

void giveBackFreeMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace kalvendo
