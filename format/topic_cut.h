// Where the topics of a help source begin: the one definition. The compile
// pass cuts the source with it (compiler/topic_splitter.h), the warnings
// follow the check pass's lines with it (compiler/warnings.h), the room of
// the topic index is counted with it (header_count below) and qsdump checks
// with it that a help file's texts come back as the same topics.
//
// A source is read with its carriage returns dropped, up to its first
// Ctrl-Z (compiler/source.h). Then:
//  - A topic begins at a header line: a '.' that is the source's first
//    byte, or that follows a line feed of the current topic's text other
//    than its first byte. The header line is the '.' and at most
//    markup_line_read bytes after it, up to and including a line feed; the
//    topic's name is what trim_header_line leaves of them.
//    In a Unicode source (cut.unicode) the header line is the '.' and at
//    most markup_line_read columns after it (format/unicode_text.h), never
//    parted from a zero-width character; its first markup_line_read bytes
//    are kept.
//  - The topic's text is the byte after its header line (a line feed when
//    the source ends there: every topic has text), then every byte up to
//    and including the line feed before the next header line, or to the
//    source's end. So a '.' right after a header line, or after a first
//    text byte that is a line feed, is text.
//  - A source that does not begin with '.' begins with a topic without a
//    name: its text is every byte up to the first header line.
//  - The check pass reads the source in pieces of at most markup_line_read
//    characters, up to and including a line feed, and takes every piece that
//    begins with '.' for a header line (header_count): every header line
//    above begins such a piece, so the topic index never needs more records
//    than the pieces counted.
#pragma once
#include "format/markup.h"

#include <cstddef>
#include <cstdint>

namespace qs {

// Cuts a topic header line after its name: the first white-space character
// becomes a line feed and the line ends there; a line without white space gets
// a line feed at its end (its buffer needs room for one more character). An
// empty line is left alone.
void trim_header_line(char *line);

enum class cut_phase : uint8_t {
    source_start, // the source's first byte comes next
    header,       // a header line's '.' was taken: the rest of the line comes next
    first_byte,   // the header line was taken: the topic's first text byte comes next
    text,         // the topic's text after its first byte
    ended,        // the source's end was met
};

// What the bytes that cut_take took were.
enum class cut_event : uint8_t {
    none,   // part of a header line after its '.' (in header and header_length so far)
    header, // the '.' of a header line: the current topic, if any, has ended
    topic,  // a topic's first text byte: the topic begins (named, header, first_byte)
    text,   // the current topic's text after its first byte
};

// Where a cut through one source stands; callers read the fields and set
// none of them.
struct topic_cut {
    cut_phase phase = cut_phase::source_start;
    bool line_start = false;            // the last text byte taken was a line feed, and not the topic's first byte
    bool named = false;                 // the topic begun last has a header line
    unsigned char first_byte = 0;       // that topic's first text byte
    uint8_t header_length = 0;          // bytes of its header line after the '.', as read so far
    char header[markup_line_read] = {}; // those bytes (no zero byte after them)
    bool unicode = false;               // a Unicode source: header lines measured in columns
    bool header_full = false;           // Unicode: the header line ended without its line feed
    int header_columns = 0;             // Unicode: its columns so far
    int header_bytes = 0;               // Unicode: its bytes so far
};

// Takes bytes from the n > 0 at bytes, as many as make up one event, and
// tells which event they made; *taken gets their count. Text is taken up to
// and including the line feed before a header line, or up to the n bytes'
// end, but at most most bytes (none when most is 0, when the event is still
// text unless a header line's '.' comes next); the other events take their
// bytes whatever most is.
cut_event cut_take(topic_cut *cut, const unsigned char *bytes, std::size_t n, std::size_t most, std::size_t *taken);

// cut_take, with no most, for bytes that hold a line feed only as their last
// byte, if at all (a line as the check pass reads it): no header line can
// begin inside them, so in a topic's text they are text to their end unless
// a header line begins with them.
inline cut_event cut_take_line(topic_cut *cut, const unsigned char *bytes, std::size_t n, std::size_t *taken)
{
    if (cut->phase != cut_phase::text || (cut->line_start && bytes[0] == markup_header))
        return cut_take(cut, bytes, n, SIZE_MAX, taken);
    cut->line_start = bytes[n - 1] == markup_line_feed;
    *taken = n;
    return cut_event::text;
}

// The source ends: cut_event::topic for a header line that the end cut off
// before its topic's first text byte (which is then a line feed), else
// cut_event::none. The phase is ended afterwards.
cut_event cut_end(topic_cut *cut);

// Takes a whole line of text without looking at its bytes: a line that does
// not begin with '.' and holds one line feed, its last byte. True in a
// topic's text after its first byte, where such a line is always text; false,
// with nothing taken, in any other phase.
inline bool cut_take_text_line(topic_cut *cut)
{
    if (cut->phase != cut_phase::text)
        return false;
    cut->line_start = true;
    return true;
}

// Whether the header line of the topic begun last filled markup_line_read
// bytes (in a Unicode source, columns) after its '.' without a line feed:
// its rest is the topic's text.
inline bool cut_header_cut_short(const topic_cut *cut)
{
    if (cut->unicode)
        return cut->named && cut->header_full;
    return cut->named && cut->header_length == markup_line_read &&
           cut->header[markup_line_read - 1] != markup_line_feed;
}

// Where a header line would begin in a topic's n bytes of text (its first
// byte at text[0]) were they written after a header line: the first position
// from `from` (at least 1) of a '.' that begins one; n when there is none.
std::size_t cut_header_in_text(const unsigned char *text, std::size_t n, std::size_t from);

// The header lines of a source as the check pass counts them: the pieces
// that begin with '.' (see above). Bytes are handed over as they come, from
// the source's first on, up to its end (its first Ctrl-Z); carriage returns
// among them are not counted as characters.
struct header_count {
    long count = 0;
    unsigned column = 0; // characters of the current piece so far

    void add(const unsigned char *bytes, std::size_t n);
    // One piece as the check pass reads it, where a piece begins (column 0):
    // a whole piece, or the last one, cut short by the source's end.
    void add_piece(const char *piece) { count += piece[0] == markup_header; }
};

} // namespace qs
