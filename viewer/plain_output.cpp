// qsview's choice of how to show help, and its plain text output: what the
// help display would show, written to standard output for a pipe or a file.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/help.h"
#include "engine/page.h"
#include "engine/plain_text.h"
#include "engine/reader.h"
#include "format/alloc.h"
#include "format/markup.h"
#include "screen/console.h"
#include "viewer/plain.h"

namespace qs {

viewer_mode viewer_choose_mode(bool plain, bool all)
{
    if (plain)
        return viewer_mode::reader;
    if (all || !isatty(STDOUT_FILENO))
        return viewer_mode::text;
    const char *term = std::getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0)
        return viewer_mode::reader;
    return viewer_mode::screen;
}

bool plain_open(const char *path)
{
    // Nothing without a screen may draw on the terminal: the console stays
    // headless, and the help file is opened without the mouse.
    con_start_headless();
    help_result opened = help_open(path, 0, nullptr);
    if (opened == help_result::ok)
        return true;
    if (opened == help_result::damaged || opened == help_result::no_memory)
        std::fputs("Error Reading Header\n", stderr);
    help_close();
    std::fprintf(stderr, "Unable to Open File: %s\n", path);
    return false;
}

namespace {

struct listed_record {
    const char *name;
    uint32_t offset;
};

} // namespace

// The records the viewer can reach, in file order: of two records of one
// name, the later one.
static std::vector<listed_record> reachable_records()
{
    std::vector<listed_record> records;
    // The index holds the newest record first.
    for (const topic_entry *e = topic_index_head(); e; e = e->next) {
        bool hidden = false;
        for (const listed_record &later : records)
            hidden = hidden || std::strncmp(later.name, e->name, topic_name_size) == 0;
        if (!hidden)
            records.push_back({e->name, e->offset});
    }
    return {records.rbegin(), records.rend()};
}

// Writes the topic at offset; false (said on standard error) when it cannot
// be decoded, which stops the output. *status becomes 1 when it is cut short.
static bool write_topic(uint8_t *text, const char *name, uint32_t offset, plain_glyphs glyphs, int *status)
{
    switch (help_load_topic(text, offset)) {
    case help_result::ok:
        break;
    case help_result::broken:
        std::fputs("Fatal error during code expansion.\n", stderr);
        return false;
    case help_result::no_memory:
        std::fputs("Unable to Allocate Table Space\n", stderr);
        return false;
    default:
        // What the display shows of a topic cut short is written all the same.
        std::fprintf(stderr, "qsview: %s: the topic is cut short by the end of the file\n", name);
        *status = 1;
        break;
    }
    plain_write_text(text, glyphs, stdout, topic_index_kind());
    return true;
}

int plain_output(const char *path, const char *topic, bool all)
{
    if (!plain_open(path))
        return 1;
    auto *text = static_cast<uint8_t *>(alloc_get(help_text_size()));
    if (!text) {
        help_close();
        std::fputs("Unable to Allocate Buffer Space\n", stderr);
        return 1;
    }
    plain_glyphs glyphs = plain_locale_glyphs();
    int status = 0;
    if (all) {
        bool first = true;
        for (const listed_record &record : reachable_records()) {
            char name[topic_name_size + 1] = {};
            std::memcpy(name, record.name, topic_name_size);
            if (!first)
                std::fputc(markup_line_feed, stdout);
            first = false;
            plain_write_heading(name, stdout);
            if (!write_topic(text, name, record.offset, glyphs, &status)) {
                status = 1;
                break;
            }
        }
    } else {
        auto found = topic_find(topic);
        if (!found)
            found = topic_find(markup_default_topic);
        if (!found) {
            std::fputs("No Help Text\n", stderr);
            status = 1;
        } else if (!write_topic(text, topic, *found, glyphs, &status)) {
            status = 1;
        }
    }
    alloc_free(text);
    help_close();
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "qsview: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}

} // namespace qs
