// What a build hands the steps that write a help file (the LZW encoder of
// format/lzw.h, the topic index of format/topic_index.h and the compiler's
// passes) as an argument, instead of state of their own: where their fatal
// messages go, whether they are reported at all, and which allocator takes
// the memory whose failure they report. A compile pass run ahead of the
// check pass reports nothing, since a failed run ahead is done again in
// order and that run reports; every other build reports on standard output.
#pragma once
#include <cstddef>
#include <cstdio>

namespace qs {

// Memory whose failure is reported: nullptr from get or get_table when
// there is none. get_table's blocks are zeroed and freed by free_table with
// the same size.
struct build_allocator {
    void *(*get)(std::size_t size);
    void (*free)(void *block);
    void *(*get_table)(std::size_t size);
    void (*free_table)(void *block, std::size_t size);
};

struct build_context {
    std::FILE *report; // where fatal messages go; nullptr: they are not reported
    const build_allocator *allocator;
};

// The allocation seam's functions (format/alloc.h).
extern const build_allocator seam_allocator;

// What a build uses unless told otherwise: messages on standard output,
// memory from seam_allocator.
const build_context &build_defaults();

// Prints a fatal message (printf's format and arguments) where context
// reports, if it does.
void build_report(const build_context &context, const char *format, ...) __attribute__((format(printf, 2, 3)));

} // namespace qs
