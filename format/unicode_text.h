// How a Unicode help source is read and measured: what a character is (one
// UTF-8 sequence; a byte that is not UTF-8 stands for itself), the columns
// it takes, and the pieces of at most 79 columns in which a source line is
// read, as a code page 437 source is read in pieces of 79 bytes. The
// compiler's source reading, its topic cut and warnings, qsdump and
// qsimport all measure with these.
#pragma once
#include "format/markup.h"
#include "format/unicode_width.h"
#include "format/utf8.h"

#include <cstddef>

namespace qs {

// A character may carry this many zero-width characters (combining marks,
// joiners, selectors); one more is a fault.
constexpr int unicode_marks_max = 2;
// The most bytes a piece can hold within the rules: each of its columns one
// character with its zero-width characters, every one of them at most
// utf8_max_length bytes. A piece never holds more; a line that would is
// faulty anyway.
constexpr int unicode_piece_max = markup_line_read * (1 + unicode_marks_max) * utf8_max_length;
// Room for one piece, the line feed trim_header_line may add, and the zero.
constexpr int unicode_line_buffer = unicode_piece_max + 2;

// Byte bounds of what a reader holds, sized from the rules so that any topic
// within them fits: one drawn character with its zero-width characters; a
// stored line as the viewer draws it (markup_drawn_line_max columns); the
// work line (that, a line feed and a zero); a shown text; the text buffer
// (markup_pages_max pages of markup_page_lines such lines, and a zero).
constexpr int unicode_character_max = (1 + unicode_marks_max) * utf8_max_length;
constexpr int unicode_drawn_line_max = markup_drawn_line_max * unicode_character_max;
constexpr int unicode_work_line_size = unicode_drawn_line_max + 2;
constexpr int unicode_shown_text_max = markup_shown_text_max * unicode_character_max;
constexpr int unicode_text_buffer = markup_pages_max * markup_page_lines * (unicode_drawn_line_max + 1) + 1;

// One character of a Unicode source at p (n bytes there, n at least 1).
struct unicode_char {
    char32_t code_point; // the byte itself when not valid
    int length;          // bytes: 1 to 4
    bool valid;          // a complete, allowed UTF-8 sequence
    bool cut;            // the n bytes end inside a sequence that fits so far
};

inline unicode_char unicode_char_at(const unsigned char *p, std::size_t n)
{
    utf8_step step = utf8_decode(p, n);
    if (step.status == utf8_status::complete)
        return {step.code_point, step.length, true, false};
    return {p[0], 1, false, step.status == utf8_status::incomplete};
}

// The columns a character takes in a piece as the source is read: a control
// or a byte that is not UTF-8 takes one, as a byte of a code page 437 source
// does (both are faults in a Unicode source).
inline int unicode_read_columns(const unicode_char &c)
{
    if (!c.valid || unicode_is_control(c.code_point))
        return 1;
    return unicode_columns(c.code_point);
}

// The columns of the text [begin, end) as the viewer draws it: controls and
// bytes that are not UTF-8 count one each.
inline int unicode_text_columns(const char *begin, const char *end)
{
    int columns = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(begin);
    const auto *stop = reinterpret_cast<const unsigned char *>(end);
    while (p < stop) {
        unicode_char c = unicode_char_at(p, static_cast<std::size_t>(stop - p));
        columns += unicode_read_columns(c);
        p += c.length;
    }
    return columns;
}

// The length of the start of the line at text (n bytes, no line feed among
// them) that the viewer draws: whole characters within columns columns, each
// with the zero-width characters after it, and within most bytes.
inline std::size_t unicode_drawn_length(const char *text, std::size_t n, int columns, std::size_t most)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    std::size_t at = 0;
    int used = 0;
    while (at < n) {
        unicode_char c = unicode_char_at(p + at, n - at);
        int width = unicode_read_columns(c);
        if (used + width > columns || at + static_cast<std::size_t>(c.length) > most)
            break;
        used += width;
        at += static_cast<std::size_t>(c.length);
    }
    return at;
}

// Where a piece stands while it is read: its columns and bytes so far.
struct unicode_piece {
    int columns = 0;
    int bytes = 0;
};

// Whether the character c (with the line feed as one column) still belongs
// to the piece: a zero-width character always does while bytes are left
// (it is never parted from the character before it), any other while the
// piece keeps within markup_line_read columns.
inline bool unicode_piece_takes(const unicode_piece &piece, const unicode_char &c)
{
    if (piece.bytes + c.length > unicode_piece_max)
        return false;
    int columns = c.code_point == static_cast<char32_t>(markup_line_feed) ? 1 : unicode_read_columns(c);
    return piece.columns + columns <= markup_line_read;
}

inline void unicode_piece_add(unicode_piece *piece, const unicode_char &c)
{
    piece->columns += c.code_point == static_cast<char32_t>(markup_line_feed) ? 1 : unicode_read_columns(c);
    piece->bytes += c.length;
}

// The length of the piece at the start of the n bytes: up to and including
// a line feed, within markup_line_read columns and unicode_piece_max bytes;
// a character cut by the end of the bytes ends it. At least 1 when n > 0.
inline std::size_t unicode_piece_length(const unsigned char *bytes, std::size_t n)
{
    unicode_piece piece;
    std::size_t at = 0;
    while (at < n) {
        unicode_char c = unicode_char_at(bytes + at, n - at);
        if (at > 0 && !unicode_piece_takes(piece, c))
            break;
        unicode_piece_add(&piece, c);
        at += static_cast<std::size_t>(c.length);
        if (c.code_point == static_cast<char32_t>(markup_line_feed))
            break;
    }
    return at;
}

} // namespace qs
