#include "compiler/driver.h"

#include "compiler/checker.h"
#include "compiler/compile_pool.h"
#include "compiler/driver_internal.h"
#include "compiler/output.h"
#include "compiler/topic_splitter.h"
#include "compiler/warnings.h"
#include "format/lzw.h"
#include "format/markup.h"
#include "format/topic_index.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>

namespace qs {

constexpr std::size_t default_batch_bytes = 512 * 1024;

// How the compile pass shares its work (compile_set_threads).
static struct {
    int threads;              // 0: one a core, at most pool_max_threads
    std::size_t batch_bytes;  // topic text a batch holds
} sharing = {0, default_batch_bytes};

void compile_set_threads(int threads, std::size_t batch_bytes)
{
    sharing.threads = std::clamp(threads, 0, pool_max_threads);
    sharing.batch_bytes = batch_bytes > 0 ? batch_bytes : default_batch_bytes;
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

check_status check_pass(source_file *source, uint32_t *topics)
{
    char line[markup_line_buffer];
    *topics = 0;
    bool faulty = false;
    warn_reset();
    source->unmapped = warn_unmapped;
    int length;
    while ((length = source_read_line(source, line)) > 0) {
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

build_status build_help_file(source_file *source, const char *help_name, const build_options *options)
{
    uint32_t topics;
    switch (check_pass(source, &topics)) {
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
    build_status status = compile_pass(source, help, help_name, !(options && options->quiet));
    if (status != build_done) {
        output_discard();
        return status;
    }
    if (!output_commit())
        return write_failed(help_name);
    return build_done;
}

// Where the compile pass writes: what start_topic needs to know.
struct compile_target {
    std::FILE *help;
    const char *help_name;
    bool progress; // print "Processing... %u\r"
};

// What the compile pass does at each topic's start, before its stream is
// written, in the same order by either pass: after the first topic, the
// check for write errors so far; the topic's record at the help file's write
// position, where its stream begins; after the first topic, its progress
// message. ordinal counts the topics before, text before the first header
// included. False when the record fails or an error is found (reported).
static bool start_topic(const split_topic *topic, uint32_t ordinal, void *context)
{
    const compile_target *target = static_cast<const compile_target *>(context);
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
    if (ordinal > 0 && target->progress)
        std::printf("Processing... %u\r", static_cast<unsigned>(ordinal + 1));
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

build_status compile_pass(source_file *source, std::FILE *help, const char *help_name, bool progress)
{
    off_t header_room = ftello(help);
    if (!lzw_encoder_open(help))
        return build_failed;
    int threads = sharing.threads;
    if (threads == 0)
        threads = static_cast<int>(std::min<unsigned>(std::thread::hardware_concurrency(), pool_max_threads));
    compile_pool *pool = threads > 1 ? pool_start(threads, sharing.batch_bytes) : nullptr;
    topic_splitter split;
    split_start(&split, source);
    compile_target target = {help, help_name, progress};
    bool encoded = pool ? pool_encode(pool, &split, help, start_topic, &target) : encode_topics(&split, &target);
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

} // namespace qs
