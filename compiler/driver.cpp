#include "compiler/driver.h"

#include "compiler/checker.h"
#include "compiler/compile_pool.h"
#include "compiler/driver_internal.h"
#include "compiler/output.h"
#include "compiler/topic_splitter.h"
#include "compiler/warnings.h"
#include "format/alloc.h"
#include "format/alloc_table.h"
#include "format/lzw.h"
#include "format/markup.h"
#include "format/report.h"
#include "format/topic_index.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>

namespace qs {

constexpr std::size_t default_batch_bytes = 512 * 1024;

// How the compile pass shares its work (compile_set_threads).
static struct {
    int threads;              // 0: one a core, at most pool_max_threads; or compile_streaming
    std::size_t batch_bytes;  // topic text a batch holds
} sharing = {0, default_batch_bytes};

void compile_set_threads(int threads, std::size_t batch_bytes)
{
    sharing.threads = threads == compile_streaming ? compile_streaming : std::clamp(threads, 0, pool_max_threads);
    sharing.batch_bytes = batch_bytes > 0 ? batch_bytes : default_batch_bytes;
}

static build_status read_failed(const source_file *source)
{
    if (!report_muted())
        std::printf("Error Reading File: %s\n", source->path);
    return build_failed;
}

static build_status write_failed(const char *help_name)
{
    if (!report_muted())
        std::printf("Error Writing File: %s\n", help_name);
    return build_failed;
}

check_status check_pass(source_file *source, uint32_t *topics)
{
    char line[markup_line_buffer];
    *topics = 0;
    bool faulty = false;
    warn_reset();
    source->unmapped = warn_unmapped;
    for (;;) {
        // Most lines are plain text: counted, and passed over.
        if (std::size_t plain = source_plain_line(source, static_cast<std::size_t>(markup_counted_max)); plain > 0 && warn_plain_line(plain)) {
            check_plain_line();
            source->position += plain;
            continue;
        }
        int length = source_read_line(source, line);
        if (length <= 0)
            break;
        warn_line(line, static_cast<std::size_t>(length));
        if (line[0] == markup_header) {
            trim_header_line(line);
            ++*topics;
        }
        if (check_line(line) < 0)
            faulty = true; // read on: one run reports every faulty line
    }
    source->unmapped = nullptr; // the compile pass reads the same characters again
    if (source->error) {
        read_failed(source);
        return check_failed;
    }
    return faulty ? check_faulty : check_clean;
}

// Whether help_name names the open source itself (by a second name or a
// link too): building into it would put the help file in the source's place.
static bool names_the_source(const source_file *source, const char *help_name)
{
    struct stat source_status, help_status;
    return fstat(source->descriptor, &source_status) == 0 && S_ISREG(source_status.st_mode) &&
           stat(help_name, &help_status) == 0 && source_status.st_dev == help_status.st_dev && source_status.st_ino == help_status.st_ino;
}

// The help file opened for writing (output_open); nullptr when it cannot
// be, or when it names the source.
static std::FILE *open_help(const source_file *source, const char *help_name)
{
    return names_the_source(source, help_name) ? nullptr : output_open(help_name);
}

// Room for a record per counted header line and the terminator. Bytes no
// record fills stay zero: the file is new and nothing is written there.
static off_t header_room(long header_lines) { return (static_cast<off_t>(header_lines) + 1) * topic_record_size; }

// The threads the compile pass shares its work among.
static int compile_threads()
{
    if (sharing.threads == compile_streaming)
        return 1;
    if (sharing.threads > 0)
        return sharing.threads;
    return static_cast<int>(std::min<unsigned>(std::thread::hardware_concurrency(), pool_max_threads));
}

// The progress message at the start of a topic; ordinal counts the topics
// before it, and the first topic has none.
static void print_progress(uint32_t ordinal)
{
    if (ordinal > 0)
        std::printf("Processing... %u\r", static_cast<unsigned>(ordinal + 1));
}

// Where the compile pass writes: what start_topic needs to know.
struct compile_target {
    std::FILE *help;
    const char *help_name;
    bool progress;                        // print "Processing... %u\r"
    const std::atomic<bool> *cancel;      // when set, the pass stops at the next topic
    uint32_t written;                     // topics begun so far
};

// What the compile pass does at each topic's start, before its stream is
// written, in the same order by either pass: after the first topic, the
// check for write errors so far; the topic's record at the help file's write
// position, where its stream begins; after the first topic, its progress
// message. ordinal counts the topics before, text before the first header
// included. False when the record fails or an error is found (reported).
static bool start_topic(const split_topic *topic, uint32_t ordinal, void *context)
{
    compile_target *target = static_cast<compile_target *>(context);
    if (target->cancel && target->cancel->load(std::memory_order_relaxed))
        return false;
    target->written = ordinal + 1;
    if (ordinal > 0 && std::ferror(target->help)) {
        write_failed(target->help_name);
        return false;
    }
    if (topic->named) {
        off_t position = ftello(target->help);
        if (position < 0 || std::ferror(target->help) || position > static_cast<off_t>(UINT32_MAX)) {
            write_failed(target->help_name); // no offset to give: the file is too big or broken
            return false;
        }
        if (!topic_index_add(topic->name, static_cast<uint32_t>(position)))
            return false;
    }
    if (target->progress)
        print_progress(ordinal);
    return true;
}

// The streaming compile pass: every topic's text straight into the LZW
// encoder, on the calling thread.
static bool encode_topics(topic_splitter *split, compile_target *target)
{
    split_topic topic;
    for (uint32_t ordinal = 0; split_next_topic(split, &topic); ++ordinal) {
        if (!start_topic(&topic, ordinal, target))
            return false;
        lzw_begin_topic(topic.first_byte);
        split_run run;
        while (split_next_run(split, SIZE_MAX, &run))
            lzw_add_bytes(run.bytes, run.length);
        lzw_end_topic();
    }
    return true;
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

// compile_pass for target, whose help file is open as help.
static build_status compile_into(source_file *source, compile_target *target)
{
    std::FILE *help = target->help;
    const char *help_name = target->help_name;
    bool progress = target->progress;
    off_t header_room = ftello(help);
    if (!lzw_encoder_open(help))
        return build_failed;
    compile_pool *pool = sharing.threads == compile_streaming ? nullptr : pool_start(compile_threads(), sharing.batch_bytes);
    topic_splitter split;
    split_start(&split, source);
    bool encoded = pool ? pool_encode(pool, &split, help, start_topic, target) : encode_topics(&split, target);
    if (pool)
        pool_release(pool); // every worker is joined before anything else happens
    lzw_encoder_close();
    build_status status = encoded ? build_done : build_failed;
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
    if (progress)
        std::fputs("\n", stdout);
    return build_done;
}

build_status compile_pass(source_file *source, std::FILE *help, const char *help_name, bool progress)
{
    compile_target target = {help, help_name, progress, nullptr, 0};
    return compile_into(source, &target);
}

// The compile pass run ahead: while the calling thread runs the check pass,
// another thread compiles a second reading of the same file into the help
// file, muted, with room for as many records as the source's raw bytes
// show header lines. The check pass's verdict then decides: a clean source
// whose header count agrees keeps that help file, and the progress messages
// are printed as the pass would have printed them; anything else (faults,
// warnings under strict, a failure of the pass, another count) throws it
// away, and what follows is what the build does without running ahead, so
// standard output and the help file are the same either way.
struct compile_ahead {
    source_file source;            // the second reading
    const char *help_name;
    std::atomic<bool> cancel{false};
    build_status status = build_failed;
    uint32_t written = 0;          // topics the pass began
    std::thread thread;
};

static void run_ahead(compile_ahead *ahead)
{
    report_mute(true);
    source_file *source = &ahead->source;
    // A source opened lazily is counted (and its encoding chosen) here, while
    // the check pass reads it.
    if (source->headers < 0 && !source_scan(source))
        return;
    std::FILE *help = open_help(source, ahead->help_name);
    if (!help)
        return;
    if (fseeko(help, header_room(source->headers), SEEK_SET) != 0) {
        output_discard();
        return;
    }
    compile_target target = {help, ahead->help_name, false, &ahead->cancel, 0};
    ahead->status = compile_into(source, &target);
    ahead->written = target.written;
    if (ahead->status != build_done)
        output_discard();
}

static void free_ahead(compile_ahead *ahead)
{
    ahead->~compile_ahead();
    alloc_free_table(ahead, sizeof(compile_ahead));
}

// Starts the pass ahead for a source that has not been read yet, when more
// than one thread compiles and
// the source is a regular file that can be read a second time; nullptr
// otherwise. Not while a test makes a chosen allocation fail: which one that
// is must not depend on two threads.
static compile_ahead *ahead_start(const source_file *source, const char *help_name)
{
    if (compile_threads() < 2 || alloc_failures_armed() || source->position != 0 || source->filled != 0)
        return nullptr;
    void *room = alloc_get_spare_table(sizeof(compile_ahead)); // its reading's buffer in large pages
    if (!room)
        return nullptr;
    auto *ahead = new (room) compile_ahead;
    ahead->help_name = help_name;
    if (!source_reopen(&ahead->source, source)) {
        free_ahead(ahead);
        return nullptr;
    }
    try {
        ahead->thread = std::thread(run_ahead, ahead);
    } catch (const std::exception &) { // no thread: the build runs in order
        source_close(&ahead->source);
        free_ahead(ahead);
        return nullptr;
    }
    return ahead;
}

// Waits for the pass ahead and frees it. With keep, true when it built a
// complete help file, open and waiting for output_commit, with room for
// exactly topics records, from the bytes the checked reading decoded;
// *written is then the number of topics it began.
// Otherwise (and always without keep, which stops it at its next topic)
// nothing of it is left: no help file open, an empty topic index.
static bool ahead_finish(compile_ahead *ahead, bool keep, const source_file *checked = nullptr, uint32_t topics = 0,
                         uint32_t *written = nullptr)
{
    if (!ahead)
        return false;
    if (!keep)
        ahead->cancel.store(true);
    ahead->thread.join();
    // Both readings decoded the same bytes: one that never chose its encoding
    // met only ASCII, which the other then read as code page 437 bytes.
    bool same_reading = checked && (checked->encoding_chosen ? checked->encoding == ahead->source.encoding
                                                              : ahead->source.encoding == source_bytes);
    bool kept = keep && ahead->status == build_done && same_reading &&
                ahead->source.headers == static_cast<long>(topics);
    if (!kept && ahead->status == build_done)
        output_discard();
    if (!kept)
        topic_index_clear();
    if (written)
        *written = ahead->written;
    source_close(&ahead->source);
    free_ahead(ahead);
    return kept;
}

// The check pass, then the warnings as options ask: build_done when the
// build goes on, else what it ends with (reported). *topics gets the check
// pass's count of header lines.
static build_status check_source(source_file *source, const build_options *options, uint32_t *topics)
{
    switch (check_pass(source, topics)) {
    case check_clean:
        break;
    case check_faulty:
        return build_faulty;
    case check_failed:
        return build_failed;
    }
    if (options && options->warnings) {
        std::fflush(stdout); // "Building..." before the warnings where both go to one place
        int warnings = warn_report(options->warnings, source->path, options->host_topics, options->host_topics_name);
        if (warnings < 0) {
            std::printf("Error Reading File: %s\n", options->host_topics_name);
            return build_failed;
        }
        if (warnings > 0 && options->strict)
            return build_warned;
    }
    return build_done;
}

build_status build_help_file(source_file *source, const char *help_name, const build_options *options)
{
    compile_ahead *ahead = ahead_start(source, help_name);
    uint32_t topics, written;
    if (build_status checked = check_source(source, options, &topics); checked != build_done) {
        ahead_finish(ahead, false);
        return checked;
    }
    bool progress = !(options && options->quiet);
    if (ahead_finish(ahead, true, source, topics, &written)) {
        if (progress) {
            for (uint32_t ordinal = 0; ordinal < written; ++ordinal)
                print_progress(ordinal);
            std::fputs("\n", stdout);
        }
        if (!output_commit())
            return write_failed(help_name);
        return build_done;
    }

    std::FILE *help = open_help(source, help_name);
    if (!help) {
        std::printf("Unable to Open File: %s\n", help_name);
        return build_failed;
    }
    if (!source_rewind(source)) {
        output_discard();
        return read_failed(source);
    }
    if (fseeko(help, header_room(topics), SEEK_SET) != 0) {
        output_discard();
        return write_failed(help_name);
    }
    build_status status = compile_pass(source, help, help_name, progress);
    if (status != build_done) {
        output_discard();
        return status;
    }
    if (!output_commit())
        return write_failed(help_name);
    return build_done;
}

} // namespace qs
