// Large zeroed tables for the compiler (its LZW dictionary, buffers, pools),
// aligned for huge pages. The help library does not link it: only qsmake and
// the tools that compress.
#pragma once
#include <cstddef>

namespace qs {

// alloc_get_zeroed (format/alloc.h) for a large table read at random:
// aligned to 2 MB, so that the system can back it with huge pages (one
// address translation for all of it). Freed by alloc_free_table with the
// same size. nullptr when memory is short or a test asked for this
// allocation to fail.
void *alloc_get_table(std::size_t size);
// alloc_get_table for a table whose failure is not reported as a fault
// (the program then does without it): tests never make it fail.
void *alloc_get_spare_table(std::size_t size);
void alloc_free_table(void *block, std::size_t size);

} // namespace qs
