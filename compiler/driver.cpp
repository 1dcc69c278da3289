#include "compiler/driver.h"

#include "compiler/checker.h"
#include "compiler/output.h"
#include "format/lzw.h"
#include "format/markup.h"
#include "format/topic_index.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>

namespace qs {

constexpr int max_threads = 4;
constexpr std::size_t default_batch_bytes = 512 * 1024;

// How the compile pass shares its work (compile_set_threads).
static struct {
    int threads;              // 0: one a core, at most max_threads
    std::size_t batch_bytes;  // topic text a batch holds
} sharing = {0, default_batch_bytes};

void compile_set_threads(int threads, std::size_t batch_bytes)
{
    sharing.threads = std::clamp(threads, 0, max_threads);
    sharing.batch_bytes = batch_bytes > 0 ? batch_bytes : default_batch_bytes;
}

void trim_header_line(char *line)
{
    if (*line == '\0')
        return;
    char *end = line;
    while (*end != '\0' && !markup_is_space(static_cast<unsigned char>(*end)))
        ++end;
    end[0] = '\n';
    end[1] = '\0';
}

static build_status read_failed(const source_file *source)
{
    std::printf("Error Reading File: %s\n", source->path);
    return build_failed;
}

static build_status write_failed(const char *help_name)
{
    std::printf("Error Writing File: %s\n", help_name);
    return build_failed;
}

// Whether help_name names the open source itself (by a second name or a
// link too): building into it would put the help file in the source's place.
static bool names_the_source(const source_file *source, const char *help_name)
{
    struct stat source_status, help_status;
    return fstat(source->descriptor, &source_status) == 0 && S_ISREG(source_status.st_mode) &&
           stat(help_name, &help_status) == 0 && source_status.st_dev == help_status.st_dev && source_status.st_ino == help_status.st_ino;
}

build_status check_pass(source_file *source, const char *help_name)
{
    char line[markup_line_buffer];
    uint32_t topics = 0;
    bool faulty = false;
    while (source_read_line(source, line) > 0) {
        if (line[0] == markup_header) {
            trim_header_line(line);
            ++topics;
        }
        if (check_line(line) < 0)
            faulty = true; // read on: one run reports every faulty line
    }
    if (source->error)
        return read_failed(source);
    if (faulty)
        return build_faulty;

    std::FILE *help = names_the_source(source, help_name) ? nullptr : output_open(help_name);
    if (!help) {
        std::printf("Unable to Open File: %s\n", help_name);
        return build_failed;
    }
    if (!source_rewind(source)) {
        output_discard();
        return read_failed(source);
    }
    // Room for a record per counted header line and the terminator. Bytes no
    // record fills stay zero: the file is new and nothing is written there.
    off_t header = (static_cast<off_t>(topics) + 1) * topic_record_size;
    if (fseeko(help, header, SEEK_SET) != 0) {
        output_discard();
        return write_failed(help_name);
    }
    build_status status = compile_pass(source, help, help_name);
    if (status != build_done) {
        output_discard();
        return status;
    }
    if (!output_commit())
        return write_failed(help_name);
    return build_done;
}

// Records the topic named by a cut header line at the help file's write
// position, where its stream begins.
static build_status record_topic(const char *line, std::FILE *help, const char *help_name)
{
    off_t position = ftello(help);
    if (position < 0 || std::ferror(help) || position > static_cast<off_t>(UINT32_MAX))
        return write_failed(help_name); // no offset to give: the file is too big or broken
    return topic_index_add(line, static_cast<uint32_t>(position)) ? build_done : build_failed;
}

// Reads the rest of a header line whose '.' was just read and records the
// topic at the help file's write position.
static build_status start_topic(source_file *source, std::FILE *help, const char *help_name)
{
    char line[markup_line_buffer];
    source_read_line(source, line);
    trim_header_line(line);
    return record_topic(line, help, help_name);
}

// A topic's first text byte. A header line that ends the source leaves its
// topic without text: it is stored as one empty line so that every viewer
// shows it as an empty page.
static int first_text_byte(source_file *source)
{
    int c = source_getc(source);
    return c < 0 ? '\n' : c;
}

// The streaming compile pass: one byte after another straight into the
// encoder, on the calling thread. The batches below cut the source the same way.
static build_status encode_topics(source_file *source, std::FILE *help, const char *help_name)
{
    uint32_t progress = 1;
    int c = source_getc(source);
    if (c < 0)
        return build_done; // an empty source: the terminator record alone
    if (c == markup_header) {
        if (start_topic(source, help, help_name) != build_done)
            return build_failed;
        c = first_text_byte(source);
    }
    lzw_begin_topic(c);
    bool line_start = false; // the last byte given to lzw_add_byte was a line feed
    for (;;) {
        std::size_t available = source_available(source);
        if (available == 0) {
            lzw_end_topic();
            return build_done;
        }
        const unsigned char *run = source->buffer + source->position;
        if (line_start && run[0] == markup_header) {
            // The line feed before the '.' was the last byte of the finished topic.
            ++source->position;
            lzw_end_topic();
            if (std::ferror(help))
                return write_failed(help_name);
            if (start_topic(source, help, help_name) != build_done)
                return build_failed;
            std::printf("Processing... %u\r", static_cast<unsigned>(++progress));
            lzw_begin_topic(first_text_byte(source));
            line_start = false; // the first text byte never counts as the previous byte
            continue;
        }
        // Every byte up to and including the next line feed is text.
        const void *line_feed = std::memchr(run, '\n', available);
        std::size_t length = line_feed ? static_cast<std::size_t>(static_cast<const unsigned char *>(line_feed) - run) + 1
                                       : available;
        lzw_add_bytes(run, length);
        source->position += length;
        line_start = line_feed != nullptr;
    }
}

// ---- Compressing topics on several threads ----
// Nearly all of the compile pass is the encoder, and every topic's stream
// stands alone: a fresh table, a byte boundary at both ends. So the main
// thread cuts the source into topics exactly as encode_topics does and
// collects them in batches of whole topics; the main thread and the workers
// take the topics of a batch one by one and compress each into its own place
// in the batch's memory. Order is kept by the main thread alone: it writes a
// batch's streams in source order and, just before each one, makes the checks
// the streaming pass makes at that topic, records the topic's offset and
// prints its progress message. While a batch is compressed the main thread
// reads the next one and writes the one before, so two batches are in memory
// whatever the source's size. A topic that
// alone fills a batch is compressed by the streaming encoder on the main
// thread once everything before it is written.

struct batch_topic {
    char name[markup_line_buffer];  // the cut header line; empty for text before the first header
    bool named;
    std::size_t text_start;         // in the batch's text
    std::size_t text_length;
    std::size_t stream_start;       // in the batch's streams: lzw_stream_room(text_length) bytes
    std::size_t stream_length;      // 0 when the stream did not fit its room
};

struct batch {
    unsigned char *text;            // whole topics back to back, then perhaps the start of one more
    std::size_t text_used;
    std::size_t carry_start;        // where that unfinished topic starts; text_used when none
    batch_topic *topics;
    std::size_t topic_count;
    unsigned char *streams;
    std::size_t stream_used;
    std::atomic<std::size_t> next_topic; // the next topic an encoder takes
};

struct batch_pool {
    batch batches[2];               // one filled by the main thread while the other is compressed
    std::size_t text_room;
    std::size_t topic_room;
    lzw_encoder *encoders[max_threads]; // [0] the main thread's, then one a worker
    std::thread workers[max_threads - 1];
    int worker_count;
    std::mutex lock;                // guards the four below
    std::condition_variable work_ready;
    std::condition_variable work_done;
    batch *published;               // the batch being compressed, nullptr when none
    unsigned long serial;           // raised at every publication
    int finished;                   // workers done with the published batch
    bool stop;
};

// Where the cut through the source stands between batches.
struct cut_state {
    bool begun;         // the source's first byte was read
    bool header_read;   // the '.' of a header line was read: a named topic comes next
    bool ended;         // the source is used up
    bool in_topic;      // topic is begun and not ended; its text starts at topic.text_start
    bool line_start;    // the topic's last text byte was a line feed (its first byte never counts)
    batch_topic topic;
};

// Compresses topics of b, taking the next one until none is left.
static void compress_topics(batch *b, lzw_encoder *encoder)
{
    for (;;) {
        std::size_t i = b->next_topic.fetch_add(1, std::memory_order_relaxed);
        if (i >= b->topic_count)
            return;
        batch_topic &topic = b->topics[i];
        topic.stream_length = lzw_encode_topic(encoder, b->text + topic.text_start, topic.text_length,
                                               b->streams + topic.stream_start, lzw_stream_room(topic.text_length));
    }
}

static void worker_main(batch_pool *pool, int index)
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
        compress_topics(b, pool->encoders[index]);
        std::lock_guard<std::mutex> hold(pool->lock);
        if (++pool->finished == pool->worker_count)
            pool->work_done.notify_one();
    }
}

static void publish(batch_pool *pool, batch *b)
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

// The main thread helps with the published batch, then waits for the workers
// to finish theirs. Afterwards the batch's streams are all there.
static void finish_published(batch_pool *pool)
{
    if (!pool->published)
        return;
    compress_topics(pool->published, pool->encoders[0]);
    std::unique_lock<std::mutex> hold(pool->lock);
    pool->work_done.wait(hold, [&] { return pool->finished == pool->worker_count; });
    pool->published = nullptr;
}

static void release_pool(batch_pool *pool)
{
    finish_published(pool);
    {
        std::lock_guard<std::mutex> hold(pool->lock);
        pool->stop = true;
    }
    pool->work_ready.notify_all();
    for (int i = 0; i < pool->worker_count; ++i)
        pool->workers[i].join();
    for (batch &b : pool->batches) {
        std::free(b.text);
        std::free(b.topics);
        std::free(b.streams);
    }
    for (lzw_encoder *encoder : pool->encoders)
        lzw_encoder_destroy(encoder);
    delete pool;
}

// The batches, the encoders and the workers for `threads` threads, or
// nullptr when there is no memory for them or no worker can be started
// (nothing is printed: the streaming pass does the work then). Not through
// the allocation seam, since none of these failures is reported.
static batch_pool *start_pool(int threads, std::size_t batch_bytes)
{
    batch_pool *pool = new (std::nothrow) batch_pool{};
    if (!pool)
        return nullptr;
    pool->text_room = batch_bytes;
    // Room for topics of 256 bytes on average; a batch of smaller ones is
    // simply cut at its last record.
    pool->topic_room = std::max<std::size_t>(batch_bytes / 256, 16);
    std::size_t stream_room = batch_bytes + batch_bytes / 2 + 3 * pool->topic_room; // every lzw_stream_room
    bool ready = true;
    for (batch &b : pool->batches) {
        b.text = static_cast<unsigned char *>(std::malloc(pool->text_room));
        b.topics = static_cast<batch_topic *>(std::malloc(pool->topic_room * sizeof(batch_topic)));
        b.streams = static_cast<unsigned char *>(std::malloc(stream_room));
        ready = ready && b.text && b.topics && b.streams;
    }
    for (int i = 0; i < threads; ++i)
        ready = (pool->encoders[i] = lzw_encoder_create()) != nullptr && ready;
    for (int i = 0; ready && i < threads - 1; ++i) {
        try {
            pool->workers[i] = std::thread(worker_main, pool, i + 1);
        } catch (const std::exception &) { // std::system_error, or no memory for the thread
            break; // the threads started so far are enough
        }
        ++pool->worker_count;
    }
    if (!ready || pool->worker_count == 0) {
        release_pool(pool);
        return nullptr;
    }
    return pool;
}

// The topic in cut->topic has ended with b's last text byte.
static void end_cut_topic(batch *b, cut_state *cut)
{
    batch_topic &topic = b->topics[b->topic_count++];
    topic = cut->topic;
    topic.text_length = b->text_used - topic.text_start;
    topic.stream_start = b->stream_used;
    b->stream_used += lzw_stream_room(topic.text_length);
    cut->in_topic = false;
}

// Begins the next topic: its header line (when it has one) and first text
// byte, as encode_topics reads them. False at the end of the source.
static bool begin_cut_topic(source_file *source, cut_state *cut, int *first_byte)
{
    bool named = cut->header_read;
    int c = 0;
    if (!cut->begun) {
        cut->begun = true;
        c = source_getc(source);
        if (c < 0) {
            cut->ended = true; // an empty source: the terminator record alone
            return false;
        }
        named = c == markup_header;
    }
    cut->topic.named = named;
    cut->topic.name[0] = '\0';
    if (named) {
        source_read_line(source, cut->topic.name);
        trim_header_line(cut->topic.name);
        c = first_text_byte(source);
    }
    *first_byte = c;
    cut->header_read = false;
    cut->in_topic = true;
    cut->line_start = false; // the first text byte never counts as the previous byte
    return true;
}

// Fills b with whole topics from the source, cut where encode_topics cuts
// them, until b is full or the source ends. A topic that does not fit the
// rest of b stays unfinished at its end (from carry_start) and is copied to
// the start of the next batch; one that alone fills b leaves b with no whole
// topic and cut->in_topic set, for the caller to stream. previous is the
// batch filled before, which holds the unfinished topic when there is one.
static void fill_batch(const batch_pool *pool, batch *b, const batch *previous, source_file *source, cut_state *cut)
{
    b->text_used = 0;
    b->topic_count = 0;
    b->stream_used = 0;
    if (cut->in_topic) {
        b->text_used = previous->text_used - previous->carry_start;
        std::memcpy(b->text, previous->text + previous->carry_start, b->text_used);
        cut->topic.text_start = 0;
    }
    for (;;) {
        if (!cut->in_topic) {
            int first_byte;
            if (cut->ended || b->text_used == pool->text_room || b->topic_count == pool->topic_room ||
                !begin_cut_topic(source, cut, &first_byte))
                break;
            cut->topic.text_start = b->text_used;
            b->text[b->text_used++] = static_cast<unsigned char>(first_byte);
        }
        std::size_t available = source_available(source);
        if (available == 0) {
            cut->ended = true;
            end_cut_topic(b, cut);
            continue;
        }
        const unsigned char *run = source->buffer + source->position;
        if (cut->line_start && run[0] == markup_header) {
            ++source->position;
            cut->header_read = true;
            end_cut_topic(b, cut);
            continue;
        }
        // Every byte up to and including the next line feed is text, as far as b has room.
        const void *line_feed = std::memchr(run, '\n', available);
        std::size_t length = line_feed ? static_cast<std::size_t>(static_cast<const unsigned char *>(line_feed) - run) + 1
                                       : available;
        std::size_t room = pool->text_room - b->text_used;
        if (length > room)
            length = room;
        std::memcpy(b->text + b->text_used, run, length);
        b->text_used += length;
        source->position += length;
        cut->line_start = length > 0 && run[length - 1] == '\n';
        if (b->text_used == pool->text_room)
            break;
    }
    b->carry_start = cut->in_topic ? cut->topic.text_start : b->text_used;
}

// Before a topic's stream is written: what the streaming pass does at that
// topic's start, in the same order and with the same messages. ordinal
// counts the topics written before, the text before the first header included.
static build_status start_written_topic(const batch_topic &topic, uint32_t ordinal, std::FILE *help,
                                        const char *help_name)
{
    if (ordinal > 0 && std::ferror(help))
        return write_failed(help_name);
    if (topic.named && record_topic(topic.name, help, help_name) != build_done)
        return build_failed;
    if (ordinal > 0)
        std::printf("Processing... %u\r", static_cast<unsigned>(ordinal + 1));
    return build_done;
}

// Writes b's compressed topics in source order.
static build_status write_batch(const batch *b, uint32_t *ordinal, std::FILE *help, const char *help_name)
{
    for (std::size_t i = 0; i < b->topic_count; ++i) {
        const batch_topic &topic = b->topics[i];
        if (start_written_topic(topic, (*ordinal)++, help, help_name) != build_done)
            return build_failed;
        if (topic.stream_length > 0) {
            std::fwrite(b->streams + topic.stream_start, 1, topic.stream_length, help);
        } else { // did not fit its room (never expected): the streaming encoder writes it
            const unsigned char *text = b->text + topic.text_start;
            lzw_begin_topic(text[0]);
            lzw_add_bytes(text + 1, topic.text_length - 1);
            lzw_end_topic();
        }
    }
    return build_done;
}

// A topic that alone filled b: its text so far is in b, the rest is still in
// the source. The streaming encoder takes it to its end, as encode_topics does.
static build_status stream_topic(const batch *b, source_file *source, cut_state *cut, uint32_t *ordinal,
                                 std::FILE *help, const char *help_name)
{
    if (start_written_topic(cut->topic, (*ordinal)++, help, help_name) != build_done)
        return build_failed;
    lzw_begin_topic(b->text[0]);
    lzw_add_bytes(b->text + 1, b->text_used - 1);
    for (;;) {
        std::size_t available = source_available(source);
        if (available == 0) {
            cut->ended = true;
            break;
        }
        const unsigned char *run = source->buffer + source->position;
        if (cut->line_start && run[0] == markup_header) {
            ++source->position;
            cut->header_read = true;
            break;
        }
        const void *line_feed = std::memchr(run, '\n', available);
        std::size_t length = line_feed ? static_cast<std::size_t>(static_cast<const unsigned char *>(line_feed) - run) + 1
                                       : available;
        lzw_add_bytes(run, length);
        source->position += length;
        cut->line_start = line_feed != nullptr;
    }
    lzw_end_topic();
    cut->in_topic = false;
    return build_done;
}

// The compile pass's topics through the pool: the main thread fills one
// batch while the other is compressed, then writes the compressed one.
static build_status encode_in_batches(batch_pool *pool, source_file *source, std::FILE *help, const char *help_name)
{
    cut_state cut{};
    uint32_t ordinal = 0;
    batch *filling = &pool->batches[0];
    batch *compressing = nullptr; // published, or written already when nullptr
    for (;;) {
        fill_batch(pool, filling, compressing, source, &cut);
        bool oversized = cut.in_topic && filling->carry_start == 0;
        batch *done = compressing;
        finish_published(pool);
        compressing = nullptr;
        if (filling->topic_count > 0) {
            publish(pool, filling);
            compressing = filling;
            filling = filling == &pool->batches[0] ? &pool->batches[1] : &pool->batches[0];
        }
        // The batch before is written while the workers compress this one.
        if (done && write_batch(done, &ordinal, help, help_name) != build_done)
            return build_failed;
        if (oversized && stream_topic(filling, source, &cut, &ordinal, help, help_name) != build_done)
            return build_failed;
        if (cut.ended && !compressing)
            return build_done;
    }
}

// True when the records and the terminator fit the room reserved before the
// first stream. They always do unless the source changed between the passes.
// A device written directly (no room known) is not checked.
static bool header_fits(off_t header_room)
{
    if (header_room < topic_record_size)
        return true;
    off_t records = 1;
    for (const topic_entry *entry = topic_index_newest(); entry; entry = entry->next)
        ++records;
    return records * topic_record_size <= header_room;
}

build_status compile_pass(source_file *source, std::FILE *help, const char *help_name)
{
    off_t header_room = ftello(help);
    if (!lzw_encoder_open(help))
        return build_failed;
    int threads = sharing.threads;
    if (threads == 0)
        threads = static_cast<int>(std::min<unsigned>(std::thread::hardware_concurrency(), max_threads));
    batch_pool *pool = threads > 1 ? start_pool(threads, sharing.batch_bytes) : nullptr;
    build_status status = pool ? encode_in_batches(pool, source, help, help_name)
                               : encode_topics(source, help, help_name);
    if (pool)
        release_pool(pool); // every worker is joined before anything else happens
    lzw_encoder_close();
    if (status == build_done && (source->error || !header_fits(header_room)))
        status = read_failed(source); // a source that changed under us is not trusted
    if (status == build_done && (std::fflush(help) != 0 || std::ferror(help)))
        status = write_failed(help_name);
    if (status != build_done) {
        topic_index_clear();
        return status;
    }
    if (!topic_index_write(help))
        return build_failed;
    std::fputs("\n", stdout);
    return build_done;
}

} // namespace qs
