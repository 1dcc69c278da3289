#include "compiler/driver.h"

#include "compiler/checker.h"
#include "compiler/driver_internal.h"
#include "compiler/hints.h"
#include "compiler/run_ahead.h"
#include "compiler/warnings.h"
#include "format/build_context.h"
#include "format/markup.h"
#include "format/topic_cut.h"

#include <cstdint>
#include <cstdio>

namespace qs {

check_status check_pass(source_file *source, uint32_t *topics)
{
    char line[source_line_buffer];
    header_count headers; // the pieces read that begin with '.'
    bool faulty = false;
    bool unicode = source->encoding == source_unicode;
    warn_reset();
    warn_set_unicode(unicode);
    check_set_unicode(unicode);
    source->unmapped = warn_unmapped;
    // Where the pieces read stand in the source, for the notes: a source line
    // of 79 characters or more is read, numbered and checked as several.
    uint32_t source_line = 1, pieces = 0, characters = 0;
    auto line_ends = [&]() {
        if (pieces > 1)
            hint_long_line(source_line, pieces, characters);
        ++source_line;
        pieces = characters = 0;
    };
    for (;;) {
        // Most lines are plain text: counted, and passed over.
        if (std::size_t plain = source_plain_line(source, static_cast<std::size_t>(markup_counted_max));
            plain > 0 && warn_plain_line(plain)) {
            check_plain_line();
            source->position += plain;
            ++pieces;
            characters += static_cast<uint32_t>(plain - 1);
            line_ends();
            continue;
        }
        int length = source_read_line(source, line);
        if (length <= 0)
            break;
        bool ends_line = line[length - 1] == markup_line_feed;
        warn_line(line, static_cast<std::size_t>(length));
        headers.add_piece(line);
        if (line[0] == markup_header)
            trim_header_line(line);
        hint_source_line(source_line);
        if (check_line(line) < 0)
            faulty = true; // read on: one run reports every faulty line
        ++pieces;
        characters += static_cast<uint32_t>(length - (ends_line ? 1 : 0));
        if (ends_line)
            line_ends();
    }
    if (pieces > 1)
        hint_long_line(source_line, pieces, characters);
    *topics = static_cast<uint32_t>(headers.count);
    source->unmapped = nullptr; // the compile pass reads the same characters again
    if (source->error) {
        build_report(build_defaults(), "Error Reading File: %s\n", source->path);
        return check_failed;
    }
    return faulty ? check_faulty : check_clean;
}

// The check pass, then the warnings as options ask: build_done when the
// build goes on, else what it ends with (reported). *topics gets the check
// pass's count of header lines.
// The notes about faults come with the warnings, on a faulty source too.
static build_status check_source(source_file *source, const build_options *options, uint32_t *topics)
{
    if (options)
        warn_follow_links(options->host_topics != nullptr);
    check_status checked = check_pass(source, topics);
    if (checked == check_failed)
        return build_failed;
    int warnings = 0;
    if (options && options->warnings) {
        std::fflush(stdout); // the fault messages before the notes where both go to one place
        warnings = hint_report(options->warnings, source->path, options->host_topics, options->host_topics_name);
        if (warnings < 0) {
            std::printf("Error Reading File: %s\n", options->host_topics_name);
            return build_failed;
        }
    }
    if (checked == check_faulty)
        return build_faulty;
    if (warnings > 0 && options->strict)
        return build_warned;
    return build_done;
}

build_status build_help_file(source_file *source, const char *help_name, const build_options *options)
{
    return check_then_compile(source, help_name, options, check_source);
}

} // namespace qs
