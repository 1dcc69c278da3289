// The page module's line renderer and the link reading it shares with
// qsdump's print, and its reset, for tests.
#pragma once
#include <cstddef>
#include <cstdint>

#include "format/markup.h"
#include "format/topic_index.h"
#include "format/unicode_text.h"

namespace qs {

// The first link of a line as the viewer reads it (format/link_scan.h, the
// rule of the first quote included): where its tilde stands, its keyword,
// its shown text (cut to what the viewer shows) and where the rest of the
// line begins.
struct help_link_span {
    const char *tilde;
    const char *keyword;
    std::size_t keyword_length;
    const char *shown;
    std::size_t shown_length;
    const char *rest;
};
// Finds the first link in rest (zero-terminated) into *link; its shown text
// is cut to markup_shown_text_max bytes of a code page 437 text, or columns
// (whole characters) of a Unicode one. false when the
// rest holds no tilde, or a link without its closing tilde or a shown text
// without its closing quote: then the viewer shows the rest as plain text.
bool help_next_link(const char *rest, help_link_span *link, text_kind kind = text_kind::cp437);
// The work line: a stored line as the viewer draws it, with its line feed
// and a zero; the rest of a line longer than markup_drawn_line_max is dropped.
constexpr int help_work_line_size =
    unicode_work_line_size > markup_drawn_line_max + 2 ? unicode_work_line_size : markup_drawn_line_max + 2;
// Copies the line at text (a zero-ended text) into work
// (help_work_line_size bytes): a code page 437 line cut at
// markup_drawn_line_max bytes, a Unicode one (kind) at as many columns,
// between characters. Returns the stored line's length, its line
// feed included (0 at the text's end).
int help_work_line(const uint8_t *text, char *work, text_kind kind = text_kind::cp437);
// Writes one line (with its line feed, if any) at the cursor (a Unicode
// file's character by character, each with its zero-width characters), drawing its
// links in their colour and recording them; with the mouse in use each link
// also becomes a hot zone labelled with its shown text. A link without its
// closing tilde or a shown text without its closing quote: the rest of the
// line is drawn as plain text and no link is recorded. A link that cannot be
// allocated is drawn but not recorded.
void help_render_line(const char *line);
#if defined(QS_TESTING)
// No link and no page table, as at start. Tests' build only.
void page_reset();
#endif

} // namespace qs
