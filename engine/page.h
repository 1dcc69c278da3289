// Topic pages: a topic's text loaded from the help file and cut into pages of
// sixteen lines, one page drawn at a time in the help window with its label,
// footer and links, and the circular list of the links on the page.
#pragma once
#include <cstdint>

namespace qs {

constexpr int help_page_lines = 16;
constexpr int help_max_pages = 9;

// One link drawn on the page on screen, in a circular list in page order.
struct link_entry {
    char keyword[20];    // the topic it leads to, as written (cut to 19)
    char shown_text[30]; // what is drawn for it (cut to 29)
    int8_t column;       // where the shown text begins, in the page's text window
    int8_t row;
    link_entry *next;
};

// Expands the topic at offset of the open help file into text
// (help_text_size bytes) and builds the page table. A topic the decoder
// cannot get tables for shows as one empty page. false when the text has more
// than 144 lines: "Number of Pages Exceeded" has been shown.
bool help_load_topic(uint8_t *text, uint32_t offset);
// Pages of the loaded topic, 1 to 9.
int help_page_count();
// Draws page (0-based) of text: the hot zones of the key bar when the mouse is
// in use, the page label, the footer with its zones, up to 16 lines with their
// links, and the first link selected.
void help_draw_page(const uint8_t *text, int page);
// Registers the hot zones of the page on screen again (key bar, footer, links)
// without drawing: a message box opened over the page emptied the zone list.
void help_page_zones(int page);
// Writes one line (with its line feed, if any) at the cursor, drawing its
// links in their colour and recording them. A link without its closing tilde
// or a shown text without its closing quote: the rest of the line is drawn as
// plain text and no link is recorded.
void help_render_line(const char *line);

// Appends a link behind the current one and makes it current; with the mouse
// in use it also becomes a hot zone labelled with its shown text. Texts too
// long for the fields are cut. No memory: the link is not recorded.
void link_add(const char *keyword, const char *shown_text, int column, int row);
// Redraws link selected (on = 1) or plain (on = 0).
void link_highlight(link_entry *link, int on);
// Frees every link; the page has no link afterwards.
void link_list_free();
link_entry *link_first();
link_entry *link_current();
void link_set_current(link_entry *link);

} // namespace qs
