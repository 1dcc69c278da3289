// The byte scanners behind the help source's reading and its topic cut, the
// one place with processor-specific code: each scanner has a portable
// version, compiled in every build, and, where the processor has SSE2, one
// that takes sixteen bytes at a time. The functions below are the SSE2 ones
// where there are such, else the portable ones; both give the same results
// for every input (tests/scan_test.cpp holds them to it).
#pragma once
#include <cstddef>

namespace qs {

// Each version by name (the test compares them).
namespace scan_portable {
std::size_t header_break(const unsigned char *bytes, std::size_t n);
std::size_t plain_line(const unsigned char *line, std::size_t available, std::size_t most);
bool all_ascii(const unsigned char *bytes, std::size_t n);
std::size_t line_feeds(const unsigned char *bytes, std::size_t n);
std::size_t header_pieces(const unsigned char *bytes, std::size_t n, unsigned *column);
} // namespace scan_portable

#if defined(__SSE2__)
namespace scan_sse2 {
std::size_t header_break(const unsigned char *bytes, std::size_t n);
std::size_t plain_line(const unsigned char *line, std::size_t available, std::size_t most);
bool all_ascii(const unsigned char *bytes, std::size_t n);
std::size_t line_feeds(const unsigned char *bytes, std::size_t n);
std::size_t header_pieces(const unsigned char *bytes, std::size_t n, unsigned *column);
} // namespace scan_sse2
#endif

#if defined(__SSE2__)
namespace scan_chosen = scan_sse2;
#else
namespace scan_chosen = scan_portable;
#endif

// Where a header line can begin after a line feed among the n bytes: the
// position i of the first line feed that a '.' follows (i + 1 < n), or n
// when there is none.
inline std::size_t scan_header_break(const unsigned char *bytes, std::size_t n)
{
    return scan_chosen::header_break(bytes, n);
}

// The length of the line at line, its line feed included, when its line
// feed is among the available bytes there, it has at most most characters
// before its line feed and holds no tilde, no zero byte and no tab before it
// (a tab is warned about); 0 for
// any other line (or none). Nothing past the available bytes is read.
inline std::size_t scan_plain_line(const unsigned char *line, std::size_t available, std::size_t most)
{
    return scan_chosen::plain_line(line, available, most);
}

// Whether the n bytes are all below 0x80.
inline bool scan_all_ascii(const unsigned char *bytes, std::size_t n) { return scan_chosen::all_ascii(bytes, n); }

// The line feeds among the n bytes.
inline std::size_t scan_line_feeds(const unsigned char *bytes, std::size_t n)
{
    return scan_chosen::line_feeds(bytes, n);
}

// The pieces that begin with '.' among the n bytes, read as the check pass
// reads a source (format/topic_cut.h, header_count): pieces of at most
// markup_line_read characters, up to and including a line feed, carriage
// returns not counted as characters (the reading drops them). *column is
// the characters of the current piece before the n bytes (0: a piece begins
// with the next character), and after them.
inline std::size_t scan_header_pieces(const unsigned char *bytes, std::size_t n, unsigned *column)
{
    return scan_chosen::header_pieces(bytes, n, column);
}

} // namespace qs
