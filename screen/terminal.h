// The terminal backend of the console service, for a program that owns the
// terminal: takes /dev/tty in raw mode (on the alternate screen where there is
// one), draws the screen memory with ANSI escape sequences, decodes keys and
// mouse reports, and restores the terminal on every way out (end, exit, fatal
// signals, suspend).
#pragma once

namespace qs {

struct con_backend;
// The backend object (screen/console_backend.h); only the console uses it. Its
// start fails, changing nothing, when standard input is not a terminal, the
// terminal cannot move its cursor (no TERM, "dumb") or /dev/tty cannot be
// opened.
extern const con_backend term_backend;

} // namespace qs
