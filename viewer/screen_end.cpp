/*
 * Ends a full-screen session, watched or not: the terminal is given back first, and only then does
 * the display's result become a message and exit status.
 */
#include "viewer/screen_end.h"

#include <cstdio>

#include "screen/console.h"

namespace qs {

int viewer_end_screen(help_result shown)
{
    while (con_key_waiting())
        con_read_key();
    con_text_background(0);
    con_clear();
    con_end();
    if (con_failed() == con_failure::hung_up)
        con_end_hung_up();
    // Every other result, no_topic included, leaves this null and so returns 0.
    const char *fatal = shown == help_result::broken           ? "Fatal error during code expansion.\n"
                        : shown == help_result::no_zone_memory ? "Memory Allocation Error\n"
                                                               : nullptr;
    if (!fatal)
        return 0;
    std::fputs(fatal, stdout);
    std::fflush(stdout);
    return 1;
}

} // namespace qs
