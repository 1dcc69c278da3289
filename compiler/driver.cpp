#include "compiler/driver.h"

#include "compiler/checker.h"
#include "compiler/driver_internal.h"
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
    for (;;) {
        // Most lines are plain text: counted, and passed over.
        if (std::size_t plain = source_plain_line(source, static_cast<std::size_t>(markup_counted_max));
            plain > 0 && warn_plain_line(plain)) {
            check_plain_line();
            source->position += plain;
            continue;
        }
        int length = source_read_line(source, line);
        if (length <= 0)
            break;
        warn_line(line, static_cast<std::size_t>(length));
        headers.add_piece(line);
        if (line[0] == markup_header)
            trim_header_line(line);
        if (check_line(line) < 0)
            faulty = true; // read on: one run reports every faulty line
    }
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
    return check_then_compile(source, help_name, options, check_source);
}

} // namespace qs
