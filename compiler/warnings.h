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
#include <string>
#include <vector>

namespace qs {

// One line qsmake prints on standard error about the source, and where it
// sorts: the source line it is about, or one of the two places after them.
struct diagnostic {
    uint32_t line;
    std::string text; // the whole line, its line feed included
};
constexpr uint32_t diagnostic_whole_source = UINT32_MAX - 1; // about the whole source
constexpr uint32_t diagnostic_other_file = UINT32_MAX;       // about the host topics file

// Forgets the source read so far: the check pass calls it before its first line.
void warn_reset();
// Reads the source that follows as a Unicode source (after warn_reset):
// line lengths in columns, header lines cut in columns, and a warning for
// each line whose characters' width terminals disagree on
// (compiler/unicode_check.h).
void warn_set_unicode(bool unicode);
// Whether the links of each topic are kept, so that warn_collect can tell
// the topics nothing reaches when it is given the host's topics. Off at
// the start; warn_reset leaves it as it is.
void warn_follow_links(bool on);
// Follows one line as the check pass reads it (at most 79 characters, its
// line feed included, a header line not yet cut): length bytes at line, a
// line feed only as the last of them.
void warn_line(const char *line, std::size_t length);
// warn_line for a whole line of length bytes, its line feed last, that
// holds no tilde, no tab and no zero byte, does not begin with '.' and is at most 78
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
// "HOST_TOPICS_NAME:LINE: warning: TEXT" (blank lines and lines that begin
// with '#' are no names). With links followed, each topic that neither
// INDEX, _DEFAULT, those names nor the links from them reach is a warning
// too. -1, with nothing printed, when host_topics cannot be read.
int warn_report(std::FILE *out, const char *source_name, std::FILE *host_topics, const char *host_topics_name);
// warn_report's warnings appended to out instead of printed, in the same
// order; false, with nothing appended, when host_topics cannot be read.
bool warn_collect(const char *source_name, std::FILE *host_topics, const char *host_topics_name,
                  std::vector<diagnostic> *out);

} // namespace qs
