// qsmake: checks a help source and compiles it into a help file.
//   qsmake [OPTIONS] <INFILE> <OUTFILE>
// Exit status 0 after a successful build, 1 when the source has faulty lines
// (or, with --strict, warnings) and on every fatal condition, 2 for an
// unknown option. Without options it behaves exactly as it always has, and
// warnings go to standard error only.
#include "compiler/checker.h"
#include "compiler/driver.h"
#include "compiler/output.h"
#include "compiler/source.h"
#include "compiler/source_options.h"
#include "format/alloc_table.h"
#include "quillscope.h"
#include "screen/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

using namespace qs;

// Blue screen, a black shadow band, a grey box with blue text; waits for a
// key (with no terminal the console gives Esc at once, so nothing waits).
static void show_title_box()
{
    con_clear();
    con_window(1, 1, 80, 25);
    con_text_background(1);
    con_clear();
    con_window(26, 9, 57, 19);
    con_text_background(0);
    con_clear();
    con_window(25, 8, 55, 18);
    con_set_attr(0x71);
    con_clear();
    con_goto(12, 2);
    con_write("QSMAKER");
    con_goto(1, 11);
    con_write("   Press any key to continue");
    con_window(1, 1, 80, 25);
    con_goto(1, 1);
    con_read_key();
    con_set_attr(7);
    con_clear();
    // Give the terminal back now: everything after this is printed on
    // standard output, below what was there before.
    con_end();
}

static const char usage_text[] =
    "Usage: qsmake [OPTIONS] SOURCE HELPFILE\n"
    "Checks the help source SOURCE and compiles it into HELPFILE.\n"
    "\n"
    "  -q, --quiet       no title box and no progress line\n"
    "      --strict      a warning fails the build as a fault does (status 1)\n"
    "      --topics FILE warn about each topic named in FILE (one a line)\n"
    "                    that SOURCE does not define\n"
    "%s"
    "      --help        show this help\n"
    "      --version     show the version\n"
    "\n"
    "Faults and progress go to standard output; warnings to standard error.\n"
    "Exit status: 0 built, 1 faults or a fatal condition, 2 a wrong option.\n";

struct command_line {
    const char *source_name = nullptr;
    const char *help_name = nullptr;
    const char *topics_name = nullptr;
    bool quiet = false;
    bool strict = false;
    int encoding = -1;    // source_encoding forced; -1: the source's own
    bool options = false; // any option was given
};

enum parse_result { parse_build, parse_help, parse_version, parse_wrong };

// Options may stand anywhere; "--" ends them. The first two other arguments
// are the file names; any after them are ignored, as they always were.
static parse_result parse_command_line(int argc, char **argv, command_line *line)
{
    bool options_end = false;
    int names = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            if (names == 0)
                line->source_name = arg;
            else if (names == 1)
                line->help_name = arg;
            ++names;
            continue;
        }
        line->options = true;
        if (std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (std::strcmp(arg, "-q") == 0 || std::strcmp(arg, "--quiet") == 0) {
            line->quiet = true;
        } else if (std::strcmp(arg, "--strict") == 0) {
            line->strict = true;
        } else if (source_option(arg, &line->encoding)) {
            // how the source is read
        } else if (std::strcmp(arg, "--topics") == 0) {
            if (i + 1 == argc) {
                std::fprintf(stderr, "qsmake: --topics needs a file name\n");
                return parse_wrong;
            }
            line->topics_name = argv[++i];
        } else if (std::strncmp(arg, "--topics=", 9) == 0) {
            line->topics_name = arg + 9;
        } else if (std::strcmp(arg, "--help") == 0) {
            return parse_help;
        } else if (std::strcmp(arg, "--version") == 0) {
            return parse_version;
        } else {
            std::fprintf(stderr, "qsmake: unknown option %s\n", arg);
            return parse_wrong;
        }
    }
    return parse_build;
}

// The source's reading, its buffer in large pages where the system has
// them (each small page touched first costs a fault); kept for the
// program's life.
static source_file *new_source()
{
    static source_file fallback;
    static void *room = alloc_get_spare_table(sizeof(source_file));
    return room ? new (room) source_file : &fallback;
}

int main(int argc, char **argv)
{
    command_line line;
    switch (parse_command_line(argc, argv, &line)) {
    case parse_build:
        break;
    case parse_help:
        std::printf(usage_text, source_options_help);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case parse_version:
        std::printf("qsmake (QuillScope) %s\n", qs_version());
        return std::fflush(stdout) == 0 ? 0 : 1;
    case parse_wrong:
        std::fprintf(stderr, usage_text, source_options_help);
        return 2;
    }
    if (!line.help_name) {
        if (line.options) {
            std::fputs("qsmake: a source and a help file must be named\n", stderr);
            std::fprintf(stderr, usage_text, source_options_help);
            return 2;
        }
        std::fputs("USAGE: QSMAKE <INFILE> <OUTFILE>\n", stdout);
        return 1;
    }
    build_options options;
    options.warnings = stderr;
    options.strict = line.strict;
    options.quiet = line.quiet;
    if (line.topics_name) {
        options.host_topics = std::fopen(line.topics_name, "r");
        if (!options.host_topics) {
            std::fprintf(stderr, "qsmake: %s: %s\n", line.topics_name, std::strerror(errno));
            return 1;
        }
        options.host_topics_name = line.topics_name;
    }
    const char *source_name = line.source_name;
    const char *help_name = line.help_name;
    if (!line.quiet)
        show_title_box();
    output_guard_signals();
    std::printf("Building... %s\n", help_name);
    source_file &source = *new_source();
    // The encoding is chosen when a byte that is not ASCII is first read: an
    // ASCII source is not read through once more for it.
    if (!source_open_lazy(&source, source_name)) {
        std::printf("Unable to Open File: %s\n", source_name);
        return 1;
    }
    if (line.encoding >= 0)
        source_set_encoding(&source, static_cast<source_encoding>(line.encoding));
    check_reset();
    build_status status = build_help_file(&source, help_name, &options);
    source_close(&source);
    if (options.host_topics)
        std::fclose(options.host_topics);
    if (status == build_failed)
        return 1;
    std::fputs("\nEnd Build...\n", stdout);
    if (std::fflush(stdout) != 0)
        return 1;
    return status == build_done ? 0 : 1;
}
