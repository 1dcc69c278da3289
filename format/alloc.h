// The one allocation seam: every allocation whose failure the programs report
// goes through here, so that tests can make a chosen allocation fail.
#pragma once
#include <cstddef>

namespace qs {

// A block of size bytes from the heap, or nullptr (when the heap is out of
// memory or a test asked for this allocation to fail).
void *alloc_get(std::size_t size);
void alloc_free(void *block);

// Tests: the allocation after the next `count` successful ones fails, and every
// one after it succeeds again. -1 (the default) turns failures off.
void alloc_fail_after(int count);

} // namespace qs
