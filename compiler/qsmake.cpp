// qsmake: checks a help source and compiles it into a help file.
//   qsmake <INFILE> <OUTFILE>
// Exit status 0 after a successful build, 1 when the source has faulty lines
// and on every fatal condition.
#include "compiler/checker.h"
#include "compiler/driver.h"
#include "compiler/output.h"
#include "compiler/source.h"
#include "screen/console.h"

#include <cstdio>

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

static source_file source;

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("USAGE: QSMAKE <INFILE> <OUTFILE>\n", stdout);
        return 1;
    }
    const char *source_name = argv[1];
    const char *help_name = argv[2];
    show_title_box();
    output_guard_signals();
    std::printf("Building... %s\n", help_name);
    if (!source_open(&source, source_name)) {
        std::printf("Unable to Open File: %s\n", source_name);
        return 1;
    }
    check_reset();
    build_status status = build_help_file(&source, help_name);
    source_close(&source);
    if (status == build_failed)
        return 1;
    std::fputs("\nEnd Build...\n", stdout);
    if (std::fflush(stdout) != 0)
        return 1;
    return status == build_done ? 0 : 1;
}
