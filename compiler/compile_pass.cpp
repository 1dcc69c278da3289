#include "compiler/compile_pass.h"

#include "compiler/compile_pool.h"
#include "compiler/output.h"
#include "compiler/topic_splitter.h"
#include "format/lzw.h"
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
    int threads;             // 0: one a core, at most pool_max_threads; or compile_streaming
    std::size_t batch_bytes; // topic text a batch holds
} sharing = {0, default_batch_bytes};

void compile_set_threads(int threads, std::size_t batch_bytes)
{
    sharing.threads = threads == compile_streaming ? compile_streaming : std::clamp(threads, 0, pool_max_threads);
    sharing.batch_bytes = batch_bytes > 0 ? batch_bytes : default_batch_bytes;
}

int compile_threads()
{
    if (sharing.threads == compile_streaming)
        return 1;
    if (sharing.threads > 0)
        return sharing.threads;
    return static_cast<int>(std::min<unsigned>(std::thread::hardware_concurrency(), pool_max_threads));
}

static build_status read_failed(const build_context &context, const source_file *source)
{
    build_report(context, "Error Reading File: %s\n", source->path);
    return build_failed;
}

static build_status write_failed(const build_context &context, const char *help_name)
{
    build_report(context, "Error Writing File: %s\n", help_name);
    return build_failed;
}

void compile_progress(uint32_t ordinal)
{
    if (ordinal > 0)
        std::printf("Processing... %u\r", static_cast<unsigned>(ordinal + 1));
}

// Where the compile pass writes: what start_topic needs to know.
struct compile_target {
    std::FILE *help;
    const char *help_name;
    compile_run *run;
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
    compile_run *run = target->run;
    if (run->cancel && run->cancel->load(std::memory_order_relaxed))
        return false;
    run->written = ordinal + 1;
    if (ordinal > 0 && std::ferror(target->help)) {
        write_failed(*run->context, target->help_name);
        return false;
    }
    if (topic->named) {
        off_t position = ftello(target->help);
        if (position < 0 || std::ferror(target->help) || position > static_cast<off_t>(UINT32_MAX)) {
            write_failed(*run->context, target->help_name); // no offset to give: the file is too big or broken
            return false;
        }
        if (!topic_index_add(topic->name, static_cast<uint32_t>(position), *run->context))
            return false;
    }
    if (run->progress)
        compile_progress(ordinal);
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

// The pass for target, whose help file is open as help.
static build_status compile_into(source_file *source, compile_target *target)
{
    std::FILE *help = target->help;
    const build_context &context = *target->run->context;
    off_t header_room = ftello(help);
    if (!lzw_encoder_open(help, context))
        return build_failed;
    compile_pool *pool =
        sharing.threads == compile_streaming ? nullptr : pool_start(compile_threads(), sharing.batch_bytes);
    topic_splitter split;
    split_start(&split, source);
    bool encoded = pool ? pool_encode(pool, &split, help, start_topic, target) : encode_topics(&split, target);
    if (pool)
        pool_release(pool); // every worker is joined before anything else happens
    lzw_encoder_close();
    build_status status = encoded ? build_done : build_failed;
    if (status == build_done && (source->error || !header_fits(header_room)))
        status = read_failed(context, source); // a source that changed under us is not trusted
    if (status == build_done && (std::fflush(help) != 0 || std::ferror(help)))
        status = write_failed(context, target->help_name);
    if (status != build_done) {
        topic_index_clear();
        return status;
    }
    text_kind kind = source->encoding == source_unicode ? text_kind::unicode : text_kind::cp437;
    if (!topic_index_write(help, context, kind))
        return build_failed;
    if (target->run->progress)
        std::fputs("\n", stdout);
    return build_done;
}

build_status compile_pass(source_file *source, std::FILE *help, const char *help_name, bool progress)
{
    compile_run run = {&build_defaults(), progress, nullptr, 0};
    compile_target target = {help, help_name, &run};
    return compile_into(source, &target);
}

// Whether help_name names the open source itself (by a second name or a
// link too): building into it would put the help file in the source's place.
static bool names_the_source(const source_file *source, const char *help_name)
{
    struct stat source_status, help_status;
    return fstat(source->descriptor, &source_status) == 0 && S_ISREG(source_status.st_mode) &&
           stat(help_name, &help_status) == 0 && source_status.st_dev == help_status.st_dev &&
           source_status.st_ino == help_status.st_ino;
}

// Room for a record per counted header line and the terminator. Bytes no
// record fills stay zero: the file is new and nothing is written there.
static off_t header_room(long header_lines) { return (static_cast<off_t>(header_lines) + 1) * topic_record_size; }

build_status compile_help_file(source_file *source, const char *help_name, long header_lines, compile_run *run)
{
    const build_context &context = *run->context;
    std::FILE *help = names_the_source(source, help_name) ? nullptr : output_open(help_name);
    if (!help) {
        build_report(context, "Unable to Open File: %s\n", help_name);
        return build_failed;
    }
    if (!source_rewind(source)) {
        output_discard();
        return read_failed(context, source);
    }
    if (fseeko(help, header_room(header_lines), SEEK_SET) != 0) {
        output_discard();
        return write_failed(context, help_name);
    }
    compile_target target = {help, help_name, run};
    build_status status = compile_into(source, &target);
    if (status != build_done)
        output_discard();
    return status;
}

build_status compile_commit(const char *help_name)
{
    return output_commit() ? build_done : write_failed(build_defaults(), help_name);
}

} // namespace qs
