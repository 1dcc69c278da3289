// The two passes of compiler/driver.h one by one, and how the compile pass
// shares its work: for tests and fuzzers, which run a pass alone or compare
// the streaming pass with the pool.
#pragma once
#include "compiler/driver.h"
#include "compiler/source.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qs {

enum check_status {
    check_clean,   // every line passed the checker
    check_faulty,  // some lines did not; the checker printed why
    check_failed,  // the source could not be read; "Error Reading File: %s\n" was printed
};

// Pass 1: runs every line of the source from the current position through
// the checker, in order (the checker is not reset), and counts in *topics
// the lines that start with '.': at least as many as the compile pass will
// record. *topics is set on every result; the source is left at its end.
check_status check_pass(source_file *source, uint32_t *topics);

// How the compile pass shares its work: threads threads compress topics (0,
// the default: one a core, at most 4; 1: the calling thread alone, two topics
// at a time; compile_streaming: the streaming pass, each topic straight from
// the source into the encoder, which the others fall back on when memory is
// short), the source read in batches of batch_bytes of topic text (0, the
// default: 512 KB). The help file and the messages are the same either way.
constexpr int compile_streaming = -1;
void compile_set_threads(int threads, std::size_t batch_bytes);

// Pass 2: the source from its first byte into help, whose write position is
// at the end of the reserved header. Prints the progress messages and a final
// "\n" unless progress is false. On build_failed the fatal message is printed and the topic index is
// empty; help is left for the caller to discard.
build_status compile_pass(source_file *source, std::FILE *help, const char *help_name, bool progress = true);

} // namespace qs
