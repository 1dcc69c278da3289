// A topic's text as plain lines, the way the viewer shows it: each line cut
// where the viewer cuts it, links as their shown text, no markup. qsdump's
// print and web pages and qsview's output without a screen all take lines
// apart here, so what they write agrees by construction.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>

#include "engine/page_internal.h"
#include "format/topic_index.h"

namespace qs {

// What a line of a topic is made of, in order: runs of plain text, links,
// and the end of the line.
struct plain_line_pieces {
    std::function<void(const char *begin, const char *end)> text;
    std::function<void(const help_link_span &link)> link;
    std::function<void()> line_end;
};
// Takes at most lines of the viewer's lines (a negative count: all of them)
// of a zero-ended text apart: each line cut where the viewer cuts it (its line
// feed not among its text), links read with the viewer's rules. Every line
// ends with line_end, the last one too. Returns how many bytes of text the
// lines took. A Unicode text's lines are cut at the columns the viewer draws,
// between characters.
std::size_t plain_shown_lines(const uint8_t *text, int lines, const plain_line_pieces &pieces,
                              text_kind kind = text_kind::cp437);

// How a text byte is written (a line feed always stays itself): unchanged;
// as its code page 437 glyph in UTF-8; or as that glyph in the character set
// of the locale in force, "?" where it has none, so that no control byte
// (an escape, a bell) ever reaches the output.
enum class plain_glyphs { bytes, utf8, locale };
// Writes [begin, end) to out in glyphs. A Unicode file's text is UTF-8 and
// written as it stands, except in the locale's glyphs when the locale's
// character set is not UTF-8: then each character beyond ASCII (and each
// control byte) is a "?".
void plain_put(const char *begin, const char *end, plain_glyphs glyphs, std::FILE *out,
               text_kind kind = text_kind::cp437);
// Every line of a zero-ended text as the viewer shows it, links as their
// shown text, each line ended by a line feed.
void plain_write_text(const uint8_t *text, plain_glyphs glyphs, std::FILE *out, text_kind kind = text_kind::cp437);
// The line a topic's text is written under when several topics are written
// one after another ("==> NAME <==").
void plain_write_heading(const char *name, std::FILE *out);

// For a program's main: utf8 when the locale's character set (LC_CTYPE from
// the environment, which this sets) is UTF-8, bytes otherwise.
plain_glyphs plain_locale_glyphs();

} // namespace qs
