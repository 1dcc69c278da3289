// The source line checker: every line the check pass reads goes through
// check_line in source order, which prints each markup fault with the line's
// number. It keeps the line number and the name of the last accepted topic
// header for its messages; nothing else survives a call. Tests read those
// two through compiler/checker_internal.h. Links are found by the one link
// scanner (format/link_scan.h); the faults and their order are the checker's.
#pragma once

namespace qs {

// Checks one line as read (a header line already cut by trim_header_line):
// 1 when it is clean, -1 when it is faulty. Prints the fault messages on
// standard output; never stops the program.
int check_line(const char *line);
// Counts a line that check_line would find clean without a message (no
// tilde, not a header line, at most 65 characters), without looking at it.
void check_plain_line();
// Back to the start of a run: line number 0, no current topic, code page
// 437 rules.
void check_reset();
// Checks the lines that follow by the rules of a Unicode source (unicode) or
// of a code page 437 one: in a Unicode source lengths are counted in columns
// (format/unicode_text.h; names and keywords still in bytes), and each line
// also goes through compiler/unicode_check.h's character checks first.
void check_set_unicode(bool unicode);

} // namespace qs
