// The help source markup: the characters that carry it, the limits that the
// checker enforces and the viewer relies on, and the character classes the
// checker and the compiler use (fixed ASCII classes, never the C locale's).
// Links are read by format/link_scan.h.
#pragma once

namespace qs {

constexpr char markup_header = '.'; // first character of a topic header line
constexpr char markup_link = '~';   // opens and closes a link
constexpr char markup_quote = '"';  // opens and closes a link's shown text
constexpr char markup_line_feed = '\n';
constexpr char markup_carriage_return = '\r'; // dropped wherever it stands in a source
constexpr char markup_end_of_file = 0x1A;     // Ctrl-Z ends a source

// A source is read in pieces of at most this many characters, line feed
// included; the rest of a longer line comes back as a line of its own.
constexpr int markup_line_read = 79;
// Room for one line read, the line feed trim_header_line may add, and the zero.
constexpr int markup_line_buffer = markup_line_read + 2;

constexpr int markup_name_max = 18; // characters in a topic name
// A header line: its '.', the name and its line feed.
constexpr int markup_header_max = 1 + markup_name_max + 1;
constexpr int markup_keyword_max = 20;    // characters between a link's tilde and its first quote or tilde
constexpr int markup_shown_text_max = 30; // characters of a shown text
constexpr int markup_counted_max = 65;    // counted characters of a text line
constexpr int markup_text_columns = 66;   // width of the viewer's text area
// Bytes of a stored line (markup included) that the viewer draws; it drops
// the rest of a longer line.
constexpr int markup_drawn_line_max = 78;
constexpr int markup_page_lines = 16; // text lines on one page of the viewer
constexpr int markup_pages_max = 9;   // so at most 144 lines a topic
// The viewer's text buffer: a topic's text and at least one zero byte after it.
constexpr int markup_text_buffer = 10000;

constexpr const char *markup_default_topic = "_DEFAULT"; // shown for a missing topic
constexpr const char *markup_index_topic = "INDEX";      // shown when none is asked for

// Tab, line feed, vertical tab, form feed, carriage return and space.
// Characters 128 to 255 are never white space.
constexpr bool markup_is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// a-z become A-Z; every other byte is itself (topic names are stored and
// looked up this way).
constexpr char markup_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A-Z, a-z and 0-9 only.
constexpr bool markup_is_alnum(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

} // namespace qs
