/*
 * Maps anonymous memory, which the system hands over zeroed, and unmaps it by address and size, so
 * the caller must keep the size. Aligned blocks are cut out of a larger mapping.
 */
#include "platform/memory_pages.h"

#include <cstdint>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <new>
#include <sys/mman.h>

namespace kalvendo {

namespace {

void* mapAligned(std::size_t bytes, bool huge) {
    // Twice the size holds an aligned block wherever the mapping starts; what is left over at
    // either end is unmapped below.
    const std::size_t mapped = 2 * bytes;
    void* memory =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    // Rounds up to a multiple of bytes, which must be a power of two: with bytes 0x200000, start
    // 0x7f0000301000 becomes 0x7f0000400000.
    const std::uintptr_t aligned = (start + bytes - 1) & ~(bytes - 1);
    if (aligned > start)
        ::munmap(memory, aligned - start);
    if (aligned + bytes < start + mapped)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), start + mapped - aligned - bytes);
#ifdef MADV_HUGEPAGE
    // Only advice: when it is refused, the memory still works with ordinary pages.
    if (huge)
        ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#else
    (void)huge;
#endif
    return reinterpret_cast<void*>(aligned);
}

} // namespace

void* mapAlignedPages(std::size_t bytes) {
    return mapAligned(bytes, false);
}

void* mapZeroedPages(std::size_t bytes, bool hugeAligned) {
    if (hugeAligned)
        return mapAligned(bytes, true);
    void* memory =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();
    return memory;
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
