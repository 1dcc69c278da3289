// qsview without its screen: which way it shows help, its plain text output
// for a pipe or a file, and the line-by-line reader that talks through
// standard input and output only.
#pragma once

namespace qs {

enum class viewer_mode {
    screen, // the full-screen help display
    text,   // the topic (or all of them) as plain text on standard output
    reader, // the line-by-line reader
};

// In this order: the reader when plain is asked for; text when all is, or
// when standard output is not a terminal; the reader by itself when TERM is
// unset or "dumb"; the screen otherwise.
viewer_mode viewer_choose_mode(bool plain, bool all);

// Opens the help file for a mode without a screen: on failure "Error Reading
// Header" (for a header that cannot be read) and "Unable to Open File: PATH"
// go to standard error, and the result is false. Touches no terminal.
bool plain_open(const char *path);

// Writes topic (all: every topic the viewer can reach, in file order, each
// under its name) to standard output as plain text, the way qsdump print
// shows it. A topic that does not exist gives _DEFAULT. Returns the exit
// status: 0 when everything was written; 1, with the reason on standard
// error, when the file cannot be opened, neither the topic nor _DEFAULT
// exists, a topic cannot be decoded (the output stops there) or is cut
// short, or the output cannot be written.
int plain_output(const char *path, const char *topic, bool all);

// The line-by-line reader on standard input and output, from topic. Returns
// the exit status: 0 when the user leaves (q, or the end of input); 1 when
// the file cannot be opened, neither the topic nor _DEFAULT exists, a topic's
// code stream is broken, or the output cannot be written. A terminal on
// standard input or output that hangs up ends the program as SIGHUP does.
int plain_reader(const char *path, const char *topic);

} // namespace qs
