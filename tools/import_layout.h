// qsimport's layout: text as the help source holds it, with no Markdown
// parser behind it. Characters cleaned and decoded into code points, words
// and links wrapped into lines, code blocks folded, tables fitted, heading
// rules drawn, each within the limits qsmake and the viewer keep.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace qs {

// Text is kept as code points: qsmake stores each one as one byte, so a
// length is both the characters the checker counts and the bytes it stores.
// For a Unicode help file (layout_set_unicode) lengths are columns, every
// one measured by layout_columns.
using layout_text = std::u32string;

constexpr char32_t layout_tilde_stand_in = U'\u2248'; // the markup cannot show a tilde outside a link

struct layout_piece {
    enum kind_t { word, space, link, line_break } kind;
    layout_text text;    // word: its characters; link: its shown text
    std::string keyword; // link: the topic it goes to
};
using layout_pieces = std::vector<layout_piece>;

enum class layout_align { left, center, right };

// ---- Characters ----

// Lays out for a Unicode help file (qsmake --unicode): every length in
// columns as the terminal draws them, no character replaced. Off: one
// column a character, as a code page 437 file stores it.
void layout_set_unicode(bool unicode);
// The columns text takes in the help source's lines.
std::size_t layout_columns(const layout_text &text);
// How many of text's first characters fit in columns columns (a zero-width
// character stays with the one before it).
std::size_t layout_fit(const layout_text &text, std::size_t columns);

// Appends the UTF-8 bytes of s to out.
void layout_append_utf8(std::string &out, const layout_text &s);
// The UTF-8 sequence at p (n bytes there): its length with *c set, or 0 when
// it is not UTF-8 (cut by the end included).
int layout_decode_one(const unsigned char *p, std::size_t n, char32_t *c);
// What a character of the Markdown becomes in the help source, appended to
// out: line ends are one line feed, a byte that is not UTF-8 and a control
// character (tab and line feed aside) a '?', an ellipsis three full stops (as
// qsmake would store it, so that a length here stays its length there; kept
// for a Unicode file), and invisible characters nothing (a Unicode file's
// bidirectional controls among them).
void layout_add_clean(layout_text &out, char32_t c);
// n bytes at p as clean code points (see layout_add_clean).
layout_text layout_decode(const char *p, std::size_t n);
layout_text layout_ascii(const char *s);
layout_text layout_trimmed(const layout_text &s);

// ---- Words and lines ----

// text as words and blanks; pieces up to merge_floor are never merged into.
void layout_add_words(layout_pieces &out, const layout_text &text, std::size_t merge_floor);
// A link to keyword shown as text: what the viewer draws of a shown text
// stands in the link (cut at a blank where one is near), the rest follows as
// plain text.
void layout_add_link(layout_pieces &out, const std::string &keyword, const layout_text &text);
// The pieces as the reader sees them, blanks and line breaks as one blank.
layout_text layout_flatten(const layout_pieces &text);
// Lays out text, breaking lines at its blanks: the first line after first,
// the others after rest (both of one width).
std::vector<layout_text> layout_wrap(const layout_pieces &text, const layout_text &first, const layout_text &rest);

// ---- Blocks ----
// Each block's lines carry their prefix: first before the first line, rest
// (of the same width) before the others.

// A heading: its text wrapped and a rule under it as wide as the widest line
// the viewer shows. Empty when the text is.
std::vector<layout_text> layout_heading(const layout_pieces &text, int level, const layout_text &first_prefix,
                                        const layout_text &rest_prefix);
// A code block: tabs expanded, lines too long folded with the cut mark.
std::vector<layout_text> layout_code(layout_text raw, const layout_text &first, const layout_text &rest);
// A table, a row of cells each: columns fitted into the width left, the first
// row ruled off. Empty when no row has a cell.
std::vector<layout_text> layout_table(const std::vector<std::vector<layout_pieces>> &rows,
                                      const std::vector<layout_align> &aligns, const layout_text &first,
                                      const layout_text &rest);

} // namespace qs
