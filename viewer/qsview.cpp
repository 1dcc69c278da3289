// qsview: shows one help file from the command line.
//   qsview HELPFILE [TOPIC]
// TOPIC counts only as the last of exactly two arguments; INDEX otherwise.
// Exit status 0 once the help display has ended, 1 when the arguments are
// missing or the help file cannot be opened.
#include <cstdio>

#include "engine/help.h"
#include "format/markup.h"
#include "screen/console.h"

using namespace qs;

// The beep for refused keys: a short 500 Hz tone (the terminal's bell).
static void viewer_beep()
{
    con_tone_on(500);
    con_delay(150);
    con_tone_off();
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::puts("Usage: QSVIEW HELPFILE TOPIC\n");
        return 1;
    }
    const char *path = argv[1];
    if (help_open(path, 1, viewer_beep) <= 0) {
        help_close();
        // Printed after the terminal is restored, so that it stays readable.
        con_end();
        std::printf("Unable to Open File: %s\n", path);
        return 1;
    }
    const char *topic = argc == 3 ? argv[2] : markup_index_topic;

    con_text_background(1);
    con_clear();
    help_set_cursor(0x0607);
    help_set_explode(1);
    help_show(topic);
    help_close();
    con_text_background(0);
    con_clear();
    con_end();
    return 0;
}
