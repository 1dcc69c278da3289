// The one allocation seam: every allocation whose failure the programs report
// goes through here, so that tests can make a chosen allocation fail. The
// compiler's large tables are in format/alloc_table.h.
#pragma once
#include <cstddef>

namespace qs {

// A block of size bytes from the heap, or nullptr (when the heap is out of
// memory or a test asked for this allocation to fail).
void *alloc_get(std::size_t size);
// alloc_get for a block of zero bytes. A large block comes zeroed from the
// system, so only the pages the program then touches take memory.
void *alloc_get_zeroed(std::size_t size);
void alloc_free(void *block);

#if defined(QS_TESTING)
// Failure injection, in the tests' build only (QS_TESTING).
// The allocation after the next `count` successful ones fails, and every
// one after it succeeds again. -1 (the default) turns failures off.
void alloc_fail_after(int count);
// Whether a failure asked for by alloc_fail_after is still to come.
bool alloc_failures_armed();
// Whether the allocation asked for now is the one to fail; counts it as
// asked for. For the allocators in front of the heap (alloc_table).
bool alloc_failing_now();
#else
// What ships makes no allocation fail on purpose.
constexpr bool alloc_failures_armed() { return false; }
#endif

} // namespace qs
