// The help file being built. A regular help file (or a new one) is written
// under a temporary name in its own directory and renamed over its name only
// when it is complete and closed without error, so a failed build never
// destroys a good help file and leaves no temporary file behind (not at
// exit, and not on INT, TERM, HUP, QUIT, PIPE or XFSZ once
// output_guard_signals has run). A name that already
// stands for something other than a regular file (a device such as
// /dev/null, a pipe), or for a regular file that has no name in a directory
// (a memory file reached through /proc/self/fd), is written directly. One
// help file at a time.
#pragma once
#include <cstdio>

namespace qs {

// Opens the help file to be built as path, binary, positioned at 0. nullptr
// (nothing created, nothing changed) when path names a directory, an existing
// file that may not be written, or a place where no file can be created.
std::FILE *output_open(const char *path);
// Makes the signals above remove the temporary file before they end the
// program (a signal that is ignored stays ignored). For programs, not tests.
void output_guard_signals();
// Flushes and closes the file and puts it in place under its name. False on a
// failed write, flush, close or rename: the temporary file is removed and
// the file of that name is left as it was.
bool output_commit();
// Closes and removes the temporary file; the file of that name is left as it
// was. Safe to call when nothing is open.
void output_discard();

} // namespace qs
