// Topic pages: a topic's text loaded from the help file and cut into pages of
// markup_page_lines lines, one page drawn at a time in the help window with its
// label, footer and links, and the circular list of the links on the page.
#pragma once
#include <cstdint>

#include "engine/result.h"
#include "format/markup.h"
#include "format/utf8.h"

namespace qs {

// Room for a link's shown text in a Unicode file: 30 columns of characters
// with two zero-width characters each. The same as unicode_shown_text_max
// (format/unicode_text.h, whose names clash with a terminal library's
// macros where a host includes this header); engine/page.cpp checks it.
constexpr int link_shown_max = markup_shown_text_max * 3 * utf8_max_length;

// One link drawn on the page on screen, in a circular list in page order.
struct link_entry {
    char keyword[markup_keyword_max];    // the topic it leads to, as written, cut to fit
    char shown_text[link_shown_max + 1]; // what is drawn for it, whole (UTF-8 in a Unicode file)
    int8_t column;                       // where the shown text begins, in the page's text window
    int8_t width;                        // the columns the shown text takes
    int8_t row;
    link_entry *next;
};

// Expands the topic at offset of the open help file into text
// (help_text_size() bytes, all zeros first). The results of
// lzw_expand_topic (engine/reader.h); no_file without a help file, damaged
// when the file cannot be positioned there. Builds no page table.
help_result help_load_topic(uint8_t *text, uint32_t offset);
// Builds the page table of the zero-terminated text in the buffer. false
// when the text has more than markup_pages_max pages (the table then holds
// one page).
bool help_load_text(const uint8_t *text);
// Pages of the loaded topic, 1 to markup_pages_max.
int help_page_count();
// Where page (0-based) of the loaded topic begins in its text; 0 for a page
// it does not have.
int help_page_start(int page);
// Draws page (0-based) of text: the hot zones of the key bar when the mouse is
// in use, the page label, the footer with its zones, up to markup_page_lines
// lines with their links, and the first link selected. false when a hot zone
// could not be had (the page is drawn all the same, that zone missing).
bool help_draw_page(const uint8_t *text, int page);
// Registers the hot zones of the page on screen again (key bar, footer, links)
// without drawing: a message box opened over the page emptied the zone list.
// false when a zone could not be had.
bool help_page_zones(int page);
// The key code that a click on the footer's zone labelled label stands for
// (PgUp, PgDn), or input_none when no footer zone has that label.
int help_footer_key(const char *label);

// Draws length characters of line (0-based on the page on screen) from
// column (0-based, as drawn) in the colours of a search match (not the
// selected link's), clearing any earlier
// mark; cells beyond the text window are left alone.
void help_mark_text(int line, int column, int length);
// Puts back the colours of the marked characters; nothing when none is marked.
void help_mark_clear();

// Redraws link selected (on = 1) or plain (on = 0).
void link_highlight(link_entry *link, int on);
// Frees every link; the page has no link afterwards.
void link_list_free();
link_entry *link_first();
link_entry *link_current();
void link_set_current(link_entry *link);

} // namespace qs
