#include "compiler/run_ahead.h"

#include "compiler/compile_pass.h"
#include "compiler/output.h"
#include "format/alloc.h"
#include "format/alloc_table.h"
#include "format/build_context.h"
#include "format/topic_index.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <new>
#include <thread>

namespace qs {

struct compile_ahead {
    source_file source; // the second reading
    const char *help_name;
    build_context context; // the build's allocator; no messages
    std::atomic<bool> cancel{false};
    build_status status = build_failed;
    uint32_t written = 0; // topics the pass began
    std::thread thread;
};

static void run_ahead(compile_ahead *ahead)
{
    source_file *source = &ahead->source;
    // A source opened lazily is counted (and its encoding chosen) here, while
    // the check pass reads it.
    if (source->headers < 0 && !source_scan(source))
        return;
    compile_run run = {&ahead->context, false, &ahead->cancel, 0};
    ahead->status = compile_help_file(source, ahead->help_name, source->headers, &run);
    ahead->written = run.written;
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
static compile_ahead *ahead_start(const source_file *source, const char *help_name, const build_context &context)
{
    if (compile_threads() < 2 || alloc_failures_armed() || source->position != 0 || source->filled != 0)
        return nullptr;
    void *room = alloc_get_spare_table(sizeof(compile_ahead)); // its reading's buffer in large pages
    if (!room)
        return nullptr;
    auto *ahead = new (room) compile_ahead;
    ahead->help_name = help_name;
    ahead->context = {nullptr, context.allocator};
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
    bool kept =
        keep && ahead->status == build_done && same_reading && ahead->source.headers == static_cast<long>(topics);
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

build_status check_then_compile(source_file *source, const char *help_name, const build_options *options,
                                build_check check)
{
    const build_context &context = build_defaults();
    compile_ahead *ahead = ahead_start(source, help_name, context);
    uint32_t topics, written;
    if (build_status checked = check(source, options, &topics); checked != build_done) {
        ahead_finish(ahead, false);
        return checked;
    }
    bool progress = !(options && options->quiet);
    if (ahead_finish(ahead, true, source, topics, &written)) {
        if (progress) {
            for (uint32_t ordinal = 0; ordinal < written; ++ordinal)
                compile_progress(ordinal);
            std::fputs("\n", stdout);
        }
        return compile_commit(help_name);
    }
    compile_run run = {&context, progress, nullptr, 0};
    build_status status = compile_help_file(source, help_name, topics, &run);
    return status == build_done ? compile_commit(help_name) : status;
}

} // namespace qs
