/* QuillScope for curses programs: help over the program's own screen.
 *
 * A curses host calls qs_open as any host does, then qs_curses_show on F1:
 * the help window opens over the screen curses shows, the host's text and
 * colours stay visible around it and under its shadow, and on Esc the
 * screen, the terminal's modes and curses' mouse mode are the host's again.
 * Link with quillscope-curses (pkg-config) or QuillScope::curses (CMake),
 * and a wide-character curses (ncursesw). */
#ifndef QUILLSCOPE_CURSES_H
#define QUILLSCOPE_CURSES_H

#include "quillscope.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Shows help for topic over curses' screen (call between initscr and
 * endwin, after qs_open): reads what curses shows from curscr, turns curses'
 * mouse reporting off for the while (mousemask) and back on after, and makes
 * curses repaint its screen before it returns, so the host's next refresh
 * and key read work as before. A resize while help showed reaches the host as
 * KEY_RESIZE at its next key read. Stopped with Ctrl-Z while help shows,
 * the program leaves the terminal as curses does (the shell's modes, off
 * curses' screen and keypad mode); continued, it shows help again. For this
 * it sets qs_set_suspend for the call and leaves it unset after. Returns the
 * codes of qs_show_over; when nothing was shown (QS_TOO_SMALL among them)
 * the screen is unchanged. */
int qs_curses_show(const char *topic);

#ifdef __cplusplus
}
#endif

#endif /* QUILLSCOPE_CURSES_H */
