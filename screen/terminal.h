// The terminal backend of the console service, for a program that owns the
// terminal: takes /dev/tty in raw mode (on the alternate screen where there is
// one), draws the screen memory with ANSI escape sequences, decodes keys and
// mouse reports, and restores the terminal on every way out (end, exit, fatal
// signals, suspend).
#pragma once

namespace qs {

struct con_backend;
// The backend object (screen/console_backend.h); only the console uses it. Its
// start fails, changing nothing, when standard input is not a terminal (unless
// term_set_tty_without_stdin allows it), the terminal cannot move its cursor
// (no TERM, "dumb") or /dev/tty cannot be opened.
extern const con_backend term_backend;

// Bytes sent when the program is stopped (Ctrl-Z) while the terminal is
// taken, once the terminal's modes are put back (leave), and when it
// continues, before it is taken again (resume); NULL or "" for none. For a
// host whose own screen needs them (a curses host's rmcup and the like).
// Kept for every later take; a string of 256 bytes or more is not sent. Does
// nothing while the terminal is taken.
void term_set_suspend(const char *leave, const char *resume);
// With hidden set, the cursor is left hidden when the terminal is given back
// at the end (not on a stop or a fatal signal: the shell gets it shown). Kept
// for every later take; does nothing while the terminal is taken.
void term_set_cursor_after(bool hidden);
// With allowed set, the terminal is taken through /dev/tty also when
// standard input is not a terminal (a pipe or a file): keys are read from
// /dev/tty, as they always are. For a program whose own input is not its
// keys (qsview reading from a pipe); a library host keeps the rule that
// standard input must be a terminal. Kept for every later take; does
// nothing while the terminal is taken.
void term_set_tty_without_stdin(bool allowed);
// The terminal's size in cells, taken or not (/dev/tty of a program whose
// standard input is a terminal); false, leaving both unchanged, when there is
// none.
bool term_size_now(int *columns, int *rows);

} // namespace qs
