// qsview: shows one help file from the command line, or a help source
// compiled in memory (viewer/source_view.h), once or each time it is saved
// (viewer/watch.h).
//   qsview [--place WHERE] [--plain | --all] [--watch] [--exact] [--unicode | --utf8 | --cp437] [--] FILE [TOPIC]
//   qsview --help | --version
// The full screen on a terminal; plain text on standard output when that is
// a pipe or a file (or with --all); the line-by-line reader with --plain, or
// by itself on a terminal without cursor movement (viewer/plain.h).
// TOPIC counts only as the last of exactly two operands; INDEX otherwise.
// Exit status 0 once the help display has ended (or after --help and
// --version), 1 when the arguments are missing, the help file cannot be
// opened, a source has faults, or a topic's code stream is broken or a hot
// zone finds no memory, 2 for an unknown option or a wrong --place. Without
// a screen, 1 also when the topic cannot be written (viewer/plain.h); on a
// terminal, 1 also when there are no keys to read.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/help.h"
#include "engine/language.h"
#include "format/markup.h"
#include "quillscope.h"
#include "screen/console.h"
#include "screen/label.h"
#include "screen/placement.h"
#include "screen/terminal.h"
#include "viewer/plain.h"
#include "viewer/screen_end.h"
#include "viewer/source_view.h"
#include "viewer/watch.h"

using namespace qs;

static const char usage_text[] =
    "Usage: qsview [OPTIONS] HELPFILE [TOPIC]\n"
    "       qsview [OPTIONS] [--watch] SOURCE [TOPIC]\n"
    "Shows the help file HELPFILE at TOPIC (INDEX when no topic is named).\n"
    "A help source is compiled in memory first, as qsmake would, and its\n"
    "faults are listed instead (status 1).\n"
    "\n"
    "      --watch       show SOURCE (or HELPFILE) again each time it is saved\n"
    "      --unicode     read SOURCE as UTF-8 into a Unicode help file\n"
    "      --utf8        read SOURCE as UTF-8 (into a code page 437 file)\n"
    "      --cp437       read SOURCE as code page 437 bytes\n"
    "      --place WHERE where help stands on a larger terminal: centre (the\n"
    "                    default), bottom, top-left, or COLUMN,ROW (its top left\n"
    "                    cell, counted from 0)\n"
    "      --plain       read line by line through standard input and output\n"
    "                    (for screen readers, braille and dumb terminals, scripts)\n"
    "      --all         write every topic as plain text, each under its name\n"
    "      --exact       open HELPFILE itself, not its translation into the\n"
    "                    user's language (app.ll_CC.hlp or app.ll.hlp beside it)\n"
    "      --help        show this help\n"
    "      --version     show the version\n"
    "\n"
    "Keys: arrows, Tab and Shift-Tab pick a link, Enter follows it; PgUp, PgDn,\n"
    "Space, Home and End turn pages; / or Ctrl-F searches, n or F3 finds the\n"
    "next match, N or Shift-F3 the previous one; g goes to a topic by name;\n"
    "Alt-F1 or Backspace goes back; ? lists the keys; Ctrl-L redraws; Esc or q\n"
    "leaves.\n"
    "When standard output is not a terminal, the topic is written there as plain\n"
    "text.\n"
    "Exit status: 0 shown, 1 no help file named, it cannot be opened or a\n"
    "source has faults, 2 a wrong option, 130 after Ctrl-C.\n";

enum parse_result { parse_show, parse_help, parse_version, parse_wrong };

// --plain and --all.
static bool plain_wanted = false;
static bool all_wanted = false;

// --place's argument; false when it names no placement.
static bool parse_place(const char *where)
{
    if (std::strcmp(where, "centre") == 0 || std::strcmp(where, "center") == 0) {
        place_set(place_kind::centred, 0, 0);
        return true;
    }
    if (std::strcmp(where, "bottom") == 0) {
        place_set(place_kind::bottom, 0, 0);
        return true;
    }
    if (std::strcmp(where, "top-left") == 0) {
        place_set(place_kind::top_left, 0, 0);
        return true;
    }
    int column = 0, row = 0, used = 0;
    if (std::sscanf(where, "%d,%d%n", &column, &row, &used) == 2 && where[used] == '\0' && column >= 0 && row >= 0) {
        place_set(place_kind::at, column, row);
        return true;
    }
    return false;
}

// Options may stand anywhere; "--" ends them, and "-" alone is a file name.
// What is left are the operands, moved to the front of argv; their count in
// *operands.
static parse_result parse_command_line(int argc, char **argv, int *operands, bool *options, bool *watch, bool *exact)
{
    bool options_end = false;
    *operands = 0;
    *options = false;
    for (int i = 1; i < argc; ++i) {
        char *arg = argv[i];
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            argv[1 + (*operands)++] = arg;
            continue;
        }
        *options = true;
        if (std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (std::strcmp(arg, "--exact") == 0) {
            *exact = true;
        } else if (std::strcmp(arg, "--help") == 0) {
            return parse_help;
        } else if (std::strcmp(arg, "--version") == 0) {
            return parse_version;
        } else if (std::strcmp(arg, "--plain") == 0) {
            plain_wanted = true;
        } else if (std::strcmp(arg, "--all") == 0) {
            all_wanted = true;
        } else if (std::strcmp(arg, "--watch") == 0) {
            *watch = true;
        } else if (source_view_option(arg)) {
            // read as qsmake reads a source
        } else if (std::strcmp(arg, "--place") == 0 || std::strncmp(arg, "--place=", 8) == 0) {
            const char *where = arg[7] == '=' ? arg + 8 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!where || !parse_place(where)) {
                std::fprintf(stderr, "qsview: --place takes centre, bottom, top-left or COLUMN,ROW\n");
                return parse_wrong;
            }
        } else {
            std::fprintf(stderr, "qsview: unknown option %s\n", arg);
            return parse_wrong;
        }
    }
    if (plain_wanted && all_wanted) {
        std::fputs("qsview: --plain and --all do not go together\n", stderr);
        return parse_wrong;
    }
    return parse_show;
}

// The beep for refused keys: a short 500 Hz tone (the terminal's bell).
static void viewer_beep()
{
    con_tone_on(500);
    con_delay(150);
    con_tone_off();
}

int main(int argc, char **argv)
{
    int operands = 0;
    bool options = false, watch = false, exact = false;
    switch (parse_command_line(argc, argv, &operands, &options, &watch, &exact)) {
    case parse_show:
        break;
    case parse_help:
        std::fputs(usage_text, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case parse_version:
        std::printf("qsview (QuillScope) %s\n", qs_version());
        return std::fflush(stdout) == 0 ? 0 : 1;
    case parse_wrong:
        std::fputs(usage_text, stderr);
        return 2;
    }
    if (operands < 1) {
        if (options) {
            std::fputs("qsview: a help file must be named\n", stderr);
            std::fputs(usage_text, stderr);
            return 2;
        }
        std::puts("Usage: QSVIEW HELPFILE TOPIC\n");
        return 1;
    }
    if (all_wanted && operands > 1) {
        std::fputs("qsview: --all writes every topic; name no topic with it\n", stderr);
        std::fputs(usage_text, stderr);
        return 2;
    }
    const char *path = argv[1];
    // The translation in the user's language that lies beside the file named.
    static char translation[4096];
    const char *topic = operands == 2 ? argv[2] : markup_index_topic;
    viewer_mode mode = viewer_choose_mode(plain_wanted, all_wanted);
    // Keys come from the terminal even when standard input is a pipe.
    term_set_tty_without_stdin(true);
    if (watch && mode == viewer_mode::screen)
        return watch_run(path, topic, viewer_beep);
    source_help compiled;
    if (source_view_is_source(path)) {
        if (source_view_build(path, &compiled, stderr, nullptr) != source_build::built)
            return 1;
        path = compiled.path;
    } else if (!exact) {
        path = language_help_path(argv[1], std::getenv, translation, sizeof translation);
    }
    switch (mode) {
    case viewer_mode::text:
        return plain_output(path, topic, all_wanted);
    case viewer_mode::reader:
        return plain_reader(path, topic);
    case viewer_mode::screen:
        break;
    }
    if (!con_start()) {
        std::fputs(
            "qsview: no keys to read: standard input is not a terminal and /dev/tty cannot be opened\n"
            "(qsview --plain reads its commands from standard input)\n",
            stderr);
        return 1;
    }
    con_delay(10);
    help_result opened = help_open(path, 1, viewer_beep);
    if (opened != help_result::ok) {
        if (opened == help_result::damaged || opened == help_result::no_memory)
            win_message(0, 10, "Error Reading Header");
        help_close();
        // Printed after the terminal is restored, so that it stays readable.
        con_end();
        std::printf("Unable to Open File: %s\n", path == compiled.path ? argv[1] : path);
        return 1;
    }

    con_text_background(1);
    con_clear();
    help_set_cursor(0x0607);
    help_set_explode(1);
    help_result shown = help_show(topic);
    help_close();
    return viewer_end_screen(shown);
}
