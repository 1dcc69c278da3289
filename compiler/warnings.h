// Warnings about a help source that the checker lets pass but that a reader
// would meet otherwise than its author meant: links to topics the source does
// not define, names defined twice, no INDEX, topics the viewer refuses or
// cuts, text no topic shows, header lines stored as text, lines the viewer
// draws only in part, plain links that a later quote turns into another
// link, characters of a UTF-8 source stored as '?'. The check pass hands
// it every line it reads; it cuts the source into topics as the compile
// pass does (format/topic_cut.h), and keeps only names, links and warnings
// (never the text), each in a small record.
// Line numbers are the source's own lines, as an editor counts them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qs {

// Forgets the source read so far: the check pass calls it before its first line.
void warn_reset();
// Reads the source that follows as a Unicode source (after warn_reset):
// line lengths in columns, header lines cut in columns, and a warning for
// each line whose characters' width terminals disagree on
// (compiler/unicode_check.h).
void warn_set_unicode(bool unicode);
// Follows one line as the check pass reads it (at most 79 characters, its
// line feed included, a header line not yet cut): length bytes at line, a
// line feed only as the last of them.
void warn_line(const char *line, std::size_t length);
// warn_line for a whole line of length bytes, its line feed last, that
// holds no tilde and no zero byte, does not begin with '.' and is at most 78
// characters: true when it is followed without looking at its bytes (inside
// a named topic, at the start of a line of its text); false, with nothing
// done, when the caller must hand it to warn_line.
bool warn_plain_line(std::size_t length);
// A character of a UTF-8 source that code page 437 lacks, stored as '?' on
// the given source line (a compiler/source.h source_unmapped_fn).
void warn_unmapped(uint32_t line, uint32_t code_point);
// After the source's last line: prints every warning to out, one a line, as
// "SOURCE:LINE: warning: TEXT" (or "SOURCE: warning: TEXT"), those with a
// line in line order, and returns how many there were. host_topics, when not
// nullptr, is read from its current position to its end: one topic name a
// line that a host program shows; each one the source lacks is a warning
// "HOST_TOPICS_NAME:LINE: warning: TEXT". -1, with nothing printed, when
// host_topics cannot be read.
int warn_report(std::FILE *out, const char *source_name, std::FILE *host_topics, const char *host_topics_name);

} // namespace qs
