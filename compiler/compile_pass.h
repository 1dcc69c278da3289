// The compile pass: the source, cut into topics (compiler/topic_splitter.h),
// into the help file: each named topic's record into the topic index, its
// text through the LZW encoder, on the calling thread alone or shared with
// the pool's threads (compiler/compile_pool.h); last, the topic index into
// the header reserved before the first stream. Its messages go where the
// build context says (format/build_context.h).
#pragma once
#include "compiler/driver.h"
#include "compiler/source.h"
#include "format/build_context.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qs {

// How the compile pass shares its work: threads threads compress topics (0,
// the default: one a core, at most 4; 1: the calling thread alone, two topics
// at a time; compile_streaming: the streaming pass, each topic straight from
// the source into the encoder, which the others fall back on when memory is
// short), the source read in batches of batch_bytes of topic text (0, the
// default: 512 KB). The help file and the messages are the same either way.
constexpr int compile_streaming = -1;
void compile_set_threads(int threads, std::size_t batch_bytes);
// The threads the compile pass shares its work among now (1 for the
// streaming pass).
int compile_threads();

// The pass from the source's first byte into help, whose write position is
// at the end of the reserved header. Prints the progress messages and a final
// "\n" unless progress is false. On build_failed the fatal message is printed and the topic index is
// empty; help is left for the caller to discard.
build_status compile_pass(source_file *source, std::FILE *help, const char *help_name, bool progress = true);

// How compile_help_file runs the pass.
struct compile_run {
    const build_context *context;    // where its messages go, and its allocator
    bool progress;                   // print the progress messages and the final "\n"
    const std::atomic<bool> *cancel; // when given and set, the pass stops at its next topic (build_failed)
    uint32_t written;                // set: the topics the pass began
};

// The pass from the source's first byte (the source is rewound) into a new
// help file help_name (compiler/output.h), after room for header_lines
// records and the terminator. On build_done the help file is complete and
// waits for output_commit; on any other result it is discarded and the
// topic index is empty. A help file that cannot be opened, or that would
// take the source's place, gives "Unable to Open File: %s\n"; a source that
// cannot be rewound "Error Reading File: %s\n"; a help file that cannot be
// positioned "Error Writing File: %s\n".
build_status compile_help_file(source_file *source, const char *help_name, long header_lines, compile_run *run);

// Puts the help file that compile_help_file completed in place
// (output_commit): build_done, or "Error Writing File: %s\n" and build_failed.
build_status compile_commit(const char *help_name);

// What the pass prints at the start of a topic: ordinal counts the topics
// before it, and the first topic prints nothing.
void compile_progress(uint32_t ordinal);

} // namespace qs
