// The one allocation seam: every allocation whose failure the programs report
// goes through here, so that tests can make a chosen allocation fail.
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
// alloc_get_zeroed for a large table read at random: aligned to 2 MB, so
// that the system can back it with huge pages (one address translation
// for all of it). Freed by alloc_free_table with the same size.
void *alloc_get_table(std::size_t size);
// alloc_get_table for a table whose failure is not reported as a fault
// (the program then does without it): tests never make it fail.
void *alloc_get_spare_table(std::size_t size);
void alloc_free_table(void *block, std::size_t size);

// Tests: the allocation after the next `count` successful ones fails, and every
// one after it succeeds again. -1 (the default) turns failures off.
void alloc_fail_after(int count);
// Whether a failure asked for by alloc_fail_after is still to come.
bool alloc_failures_armed();

} // namespace qs
