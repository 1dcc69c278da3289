// The compile pass on several threads. Nearly all of the pass is the
// encoder, and every topic's stream stands alone (a fresh table, a byte
// boundary at both ends), so the calling thread cuts the source into batches
// of whole topics (compiler/topic_splitter.h) and the pool's worker threads
// and the calling thread compress the topics of a batch, each into its own
// place in the batch's memory. The calling thread alone writes, in source
// order, so the help file and the messages are those of the streaming pass.
#pragma once
#include "compiler/topic_splitter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qs {

constexpr int pool_max_threads = 4;

struct compile_pool;

// What the compile pass does just before a topic's stream is written, called
// in source order; ordinal counts the topics written before. False stops the
// work: the function has printed why.
using pool_topic_start = bool (*)(const split_topic *topic, uint32_t ordinal, void *context);

// Batches of batch_bytes of topic text, two encoders a thread and the
// workers for `threads` threads (1 to pool_max_threads: the calling thread
// and threads - 1 workers, or fewer when no more can be started); nullptr
// when there is no memory for them. Nothing is printed: the
// streaming pass does the work then. Not through the allocation seam, since
// none of these failures is reported.
compile_pool *pool_start(int threads, std::size_t batch_bytes);
// Waits for the workers' work, joins them and frees the pool.
void pool_release(compile_pool *pool);

// Compresses every topic split gives and writes the streams to help in
// source order, each after start(topic, ordinal, context). A topic that
// alone fills a batch goes through the LZW encoder's own functions (which
// must be open on help) once everything before it is written. Write errors
// are left to the caller and to start, to find with ferror on help. False
// when start said false; the source is then read no further.
bool pool_encode(compile_pool *pool, topic_splitter *split, std::FILE *help, pool_topic_start start, void *context);

} // namespace qs
