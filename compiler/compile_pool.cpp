#include "compiler/compile_pool.h"

#include "format/alloc_table.h"
#include "format/lzw.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

namespace qs {

// How the work goes: pool_encode fills one batch with whole topics while the
// other is compressed; then it publishes the filled batch to the workers,
// helps compress it, and meanwhile writes the batch before. Two batches are
// in memory whatever the source's size. Order is kept by the calling thread
// alone: it writes a batch's streams in source order and calls start just
// before each one.

struct batch_topic {
    split_topic head;       // its header line and first text byte
    std::size_t text_start; // in the batch's text
    std::size_t text_length;
    std::size_t stream_start;  // in the batch's streams: lzw_stream_room(text_length) bytes
    std::size_t stream_length; // 0 when the stream did not fit its room
};

struct batch {
    unsigned char *text; // whole topics back to back, then perhaps the start of one more
    std::size_t text_used;
    std::size_t carry_start; // where that unfinished topic starts; text_used when none
    batch_topic *topics;
    std::size_t topic_count;
    unsigned char *streams;
    std::size_t stream_used;
    std::atomic<std::size_t> next_topic; // the next topic an encoder takes
};

struct compile_pool {
    batch batches[2];      // one filled by the calling thread while the other is compressed
    unsigned char *memory; // where the batches' arrays lie
    std::size_t memory_size;
    std::size_t text_room;
    std::size_t topic_room;
    // Two a thread, [0] and [1] the calling thread's, then two a worker: a
    // thread compresses two topics at once.
    lzw_encoder *encoders[2 * pool_max_threads];
    std::thread workers[pool_max_threads - 1];
    int worker_count;
    std::mutex lock; // guards the four below
    std::condition_variable work_ready;
    std::condition_variable work_done;
    batch *published;     // the batch being compressed, nullptr when none
    unsigned long serial; // raised at every publication
    int finished;         // workers done with the published batch
    bool stop;
};

// Compresses topics of b, taking the next two until none is left, with the
// thread's two encoders.
static void compress_topics(batch *b, lzw_encoder *const *encoders)
{
    for (;;) {
        std::size_t i = b->next_topic.fetch_add(2, std::memory_order_relaxed);
        if (i >= b->topic_count)
            return;
        batch_topic &first = b->topics[i];
        lzw_topic_job job = {b->text + first.text_start, first.text_length, b->streams + first.stream_start,
                             lzw_stream_room(first.text_length)};
        if (i + 1 == b->topic_count) {
            first.stream_length = lzw_encode_topic(encoders[0], job.text, job.length, job.stream, job.room);
            return;
        }
        batch_topic &second = b->topics[i + 1];
        lzw_topic_job other = {b->text + second.text_start, second.text_length, b->streams + second.stream_start,
                               lzw_stream_room(second.text_length)};
        lzw_encode_two_topics(encoders[0], &job, encoders[1], &other, &first.stream_length, &second.stream_length);
    }
}

static void worker_main(compile_pool *pool, int index)
{
    unsigned long seen = 0;
    for (;;) {
        batch *b;
        {
            std::unique_lock<std::mutex> hold(pool->lock);
            pool->work_ready.wait(hold, [&] { return pool->stop || pool->serial != seen; });
            if (pool->stop)
                return;
            seen = pool->serial;
            b = pool->published;
        }
        compress_topics(b, pool->encoders + 2 * index);
        std::lock_guard<std::mutex> hold(pool->lock);
        if (++pool->finished == pool->worker_count)
            pool->work_done.notify_one();
    }
}

static void publish(compile_pool *pool, batch *b)
{
    b->next_topic.store(0, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        pool->published = b;
        ++pool->serial;
        pool->finished = 0;
    }
    pool->work_ready.notify_all();
}

// The calling thread helps with the published batch, then waits for the
// workers to finish theirs. Afterwards the batch's streams are all there.
static void finish_published(compile_pool *pool)
{
    if (!pool->published)
        return;
    compress_topics(pool->published, pool->encoders);
    std::unique_lock<std::mutex> hold(pool->lock);
    pool->work_done.wait(hold, [&] { return pool->finished == pool->worker_count; });
    pool->published = nullptr;
}

void pool_release(compile_pool *pool)
{
    finish_published(pool);
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        pool->stop = true;
    }
    pool->work_ready.notify_all();
    for (int i = 0; i < pool->worker_count; ++i)
        pool->workers[i].join();
    alloc_free_table(pool->memory, pool->memory_size);
    for (lzw_encoder *encoder : pool->encoders)
        lzw_encoder_destroy(encoder);
    delete pool;
}

compile_pool *pool_start(int threads, std::size_t batch_bytes)
{
    compile_pool *pool = new (std::nothrow) compile_pool{};
    if (!pool)
        return nullptr;
    pool->text_room = batch_bytes;
    // Room for topics of 256 bytes on average; a batch of smaller ones is
    // simply cut at its last record.
    pool->topic_room = std::max<std::size_t>(batch_bytes / 256, 16);
    std::size_t stream_room = batch_bytes + batch_bytes / 2 + 3 * pool->topic_room; // every lzw_stream_room
    // Both batches in one block of few, large pages: the pool touches all of it.
    std::size_t topics_size = pool->topic_room * sizeof(batch_topic);
    // Each batch on a cache line of its own, so its topics are aligned.
    static_assert(alignof(batch_topic) <= 64);
    std::size_t batch_size = (topics_size + pool->text_room + stream_room + 63) / 64 * 64;
    pool->memory_size = 2 * batch_size;
    pool->memory = static_cast<unsigned char *>(alloc_get_spare_table(pool->memory_size));
    bool ready = pool->memory != nullptr;
    for (int i = 0; ready && i < 2; ++i) {
        batch &b = pool->batches[i];
        unsigned char *at = pool->memory + static_cast<std::size_t>(i) * batch_size;
        b.topics = reinterpret_cast<batch_topic *>(at); // first: the block is aligned for it
        b.text = at + topics_size;
        b.streams = b.text + pool->text_room;
    }
    for (int i = 0; i < 2 * threads; ++i)
        ready = (pool->encoders[i] = lzw_encoder_create()) != nullptr && ready;
    for (int i = 0; ready && i < threads - 1; ++i) {
        try {
            pool->workers[i] = std::thread(worker_main, pool, i + 1);
        } catch (const std::exception &) { // std::system_error, or no memory for the thread
            break;                         // the threads started so far are enough
        }
        ++pool->worker_count;
    }
    if (!ready) { // the calling thread alone is a pool too
        pool_release(pool);
        return nullptr;
    }
    return pool;
}

// The topic in *current has ended with b's last text byte.
static void end_topic(batch *b, const batch_topic *current)
{
    batch_topic &topic = b->topics[b->topic_count++];
    topic = *current;
    topic.text_length = b->text_used - topic.text_start;
    topic.stream_start = b->stream_used;
    b->stream_used += lzw_stream_room(topic.text_length);
}

// Fills b with whole topics from split until b is full or the source ends.
// A topic that does not fit the rest of b stays unfinished at its end (from
// carry_start, its head in *current) and is copied to the start of the next
// batch; one that alone fills b leaves b with no whole topic, for the caller
// to stream. previous is the batch filled before, which holds the unfinished
// topic when there is one.
static void fill_batch(const compile_pool *pool, batch *b, const batch *previous, topic_splitter *split,
                       batch_topic *current)
{
    b->text_used = 0;
    b->topic_count = 0;
    b->stream_used = 0;
    if (split->in_topic) {
        b->text_used = previous->text_used - previous->carry_start;
        std::memcpy(b->text, previous->text + previous->carry_start, b->text_used);
        current->text_start = 0;
    }
    for (;;) {
        if (!split->in_topic) {
            if (b->text_used == pool->text_room || b->topic_count == pool->topic_room ||
                !split_next_topic(split, &current->head))
                break;
            current->text_start = b->text_used;
            b->text[b->text_used++] = current->head.first_byte;
        }
        split_run run;
        if (!split_next_run(split, pool->text_room - b->text_used, &run)) {
            end_topic(b, current);
            continue;
        }
        std::memcpy(b->text + b->text_used, run.bytes, run.length);
        b->text_used += run.length;
        if (b->text_used == pool->text_room)
            break;
    }
    b->carry_start = split->in_topic ? current->text_start : b->text_used;
}

// The start of a topic's text, length bytes of it, into the LZW encoder's
// own functions.
static void stream_text_start(const unsigned char *text, std::size_t length)
{
    lzw_begin_topic(text[0]);
    lzw_add_bytes(text + 1, length - 1);
}

// Writes b's compressed topics in source order.
static bool write_batch(const batch *b, uint32_t *ordinal, std::FILE *help, pool_topic_start start, void *context)
{
    for (std::size_t i = 0; i < b->topic_count; ++i) {
        const batch_topic &topic = b->topics[i];
        if (!start(&topic.head, (*ordinal)++, context))
            return false;
        if (topic.stream_length > 0) {
            std::fwrite(b->streams + topic.stream_start, 1, topic.stream_length, help);
        } else { // did not fit its room (never expected): the encoder's own functions write it
            stream_text_start(b->text + topic.text_start, topic.text_length);
            lzw_end_topic();
        }
    }
    return true;
}

// A topic that alone filled b: its text so far is in b, the rest is still in
// the source. The encoder's own functions take it to its end, as the
// streaming pass does.
static bool stream_topic(const batch *b, const batch_topic *current, topic_splitter *split, uint32_t *ordinal,
                         pool_topic_start start, void *context)
{
    if (!start(&current->head, (*ordinal)++, context))
        return false;
    stream_text_start(b->text, b->text_used);
    split_run run;
    while (split_next_run(split, SIZE_MAX, &run))
        lzw_add_bytes(run.bytes, run.length);
    lzw_end_topic();
    return true;
}

bool pool_encode(compile_pool *pool, topic_splitter *split, std::FILE *help, pool_topic_start start, void *context)
{
    batch_topic current{}; // the topic being cut
    uint32_t ordinal = 0;
    batch *filling = &pool->batches[0];
    batch *compressing = nullptr; // published, or written already when nullptr
    for (;;) {
        fill_batch(pool, filling, compressing, split, &current);
        bool oversized = split->in_topic && filling->carry_start == 0;
        batch *done = compressing;
        finish_published(pool);
        compressing = nullptr;
        if (filling->topic_count > 0) {
            publish(pool, filling);
            compressing = filling;
            filling = filling == &pool->batches[0] ? &pool->batches[1] : &pool->batches[0];
        }
        // The batch before is written while the workers compress this one.
        if (done && !write_batch(done, &ordinal, help, start, context))
            return false;
        if (oversized && !stream_topic(filling, &current, split, &ordinal, start, context))
            return false;
        if (split->ended && !compressing)
            return true;
    }
}

} // namespace qs
