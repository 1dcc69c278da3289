/*
 * Hands out zeroed tables aligned to 2 MB, cut from anonymous mappings, or taken from calloc when
 * AddressSanitizer is on. The block's length is not stored anywhere, so freeing works it out again
 * from the size the caller passes.
 */
#include "format/alloc_table.h"

#include "format/alloc.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace qs {

void *alloc_get_table(std::size_t size)
{
#if defined(QS_TESTING)
    if (alloc_failing_now())
        return nullptr;
#endif
    return alloc_get_spare_table(size);
}

#if defined(__SANITIZE_ADDRESS__)
#define QS_CHECKED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QS_CHECKED_HEAP 1
#endif
#endif

#if !defined(QS_CHECKED_HEAP)
constexpr std::size_t huge_page = std::size_t{2} << 20;
#endif

void *alloc_get_spare_table(std::size_t size)
{
#if defined(QS_CHECKED_HEAP)
    return std::calloc(size ? size : 1, 1); // where the sanitizer watches every byte's bounds
#else
    // Mapped with room to spare, then cut to an aligned block: fresh
    // mappings read as zero.
    std::size_t length = (size + huge_page - 1) / huge_page * huge_page;
    // The extra huge page leaves room for an aligned block of length bytes wherever the mapping
    // starts.
    void *mapped = mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto start = reinterpret_cast<std::uintptr_t>(mapped);
    std::uintptr_t aligned = (start + huge_page - 1) / huge_page * huge_page;
    if (aligned > start)
        munmap(mapped, aligned - start);
    // With a length of 2 MB and start at 3 MB, aligned is 4 MB: 1 MB is cut in front and 3 + 2 + 2
    // - 6 = 1 MB behind.
    if (std::size_t after = start + length + huge_page - (aligned + length); after > 0)
        munmap(reinterpret_cast<void *>(aligned + length), after);
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE); // a hint: failure changes nothing
#endif
    return reinterpret_cast<void *>(aligned);
#endif
}

void alloc_free_table(void *block, std::size_t size)
{
#if defined(QS_CHECKED_HEAP)
    (void)size;
    std::free(block);
#else
    // Rounds up as the allocation did, so a 3 MB table gives back all 4 MB.
    if (block)
        munmap(block, (size + huge_page - 1) / huge_page * huge_page);
#endif
}

} // namespace qs
