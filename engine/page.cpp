// Topic pages and link rendering. The page table and the link list are module
// state; the text buffer belongs to help_show.
#include "engine/page.h"

#include <cstdio>
#include <cstring>

#include "engine/display.h"
#include "engine/help.h"
#include "engine/key_bar.h"
#include "engine/page_internal.h"
#include "engine/reader.h"
#include "format/alloc.h"
#include "format/link_scan.h"
#include "format/markup.h"
#include "screen/console.h"
#include "screen/keys.h"
#include "screen/label.h"
#include "screen/mouse.h"
#include "screen/zones.h"

namespace qs {

namespace {

// Cells of the page on screen drawn in the selection colours by
// help_mark_text, with the attributes they had.
struct marked_cell {
    uint8_t *cell;
    uint8_t attribute;
};

struct page_state {
    int page_start[markup_pages_max] = {};
    int last_page = 0;
    link_entry *first = nullptr;
    link_entry *current = nullptr;
    int line_row[markup_page_lines] = {}; // text window row where each line of the page on screen begins; 0: none
    marked_cell marked[markup_drawn_line_max] = {};
    int marked_count = 0;
    bool zones_lost = false; // a hot zone of the page could not be had
};

page_state pages;

// "Page 1 of 9": eleven characters that end in the text window's last column.
constexpr int page_label_column = markup_text_columns - 10;

constexpr std::size_t keyword_room = sizeof(link_entry::keyword) - 1;
constexpr std::size_t shown_room = sizeof(link_entry::shown_text) - 1;
static_assert(link_shown_max == unicode_shown_text_max, "room for any shown text within the rules");

} // namespace

link_entry *link_first() { return pages.first; }
link_entry *link_current() { return pages.current; }
void link_set_current(link_entry *link) { pages.current = link; }

void link_list_free()
{
    link_entry *link = pages.first;
    while (link) {
        link_entry *next = link->next == pages.first ? nullptr : link->next;
        alloc_free(link);
        link = next;
    }
    pages.first = nullptr;
    pages.current = nullptr;
}

static void copy_cut(char *field, std::size_t room, const char *begin, std::size_t length)
{
    if (length > room)
        length = room;
    std::memcpy(field, begin, length);
    field[length] = 0;
}

static bool unicode_file() { return topic_index_kind() == text_kind::unicode; }

static void add_link_zone(const link_entry *link)
{
    if (!zone_add(link->shown_text, link->column, link->column + link->width - 1, link->row, link->row))
        pages.zones_lost = true;
}

// The texts need not be zero-terminated within their lengths.
static void add_link(const char *keyword, std::size_t keyword_length, const char *shown, std::size_t shown_length,
                     int column, int row)
{
    auto *link = static_cast<link_entry *>(alloc_get(sizeof(link_entry)));
    if (!link)
        return; // drawn, but not selectable
    copy_cut(link->keyword, keyword_room, keyword, keyword_length);
    copy_cut(link->shown_text, shown_room, shown, shown_length);
    link->column = static_cast<int8_t>(column);
    link->row = static_cast<int8_t>(row);
    link->width = static_cast<int8_t>(unicode_file() ? unicode_text_columns(shown, shown + shown_length)
                                                     : static_cast<int>(std::strlen(link->shown_text)));
    if (!pages.first) {
        pages.first = link;
    } else {
        pages.current->next = link;
    }
    link->next = pages.first;
    pages.current = link;
    if (mouse_in_use())
        add_link_zone(link);
}

// Text from a Unicode file: each character with the zero-width characters
// after it (two at most; a file within the rules has no more), ASCII as its
// byte. A control shows as its code page 437 glyph, as in a code page 437
// file; a byte that is not UTF-8 as U+FFFD; a zero-width character with no
// character before it stands on a space.
static void write_unicode_range(const char *begin, const char *end)
{
    const auto *p = reinterpret_cast<const unsigned char *>(begin);
    const auto *stop = reinterpret_cast<const unsigned char *>(end);
    while (p < stop) {
        // ASCII with no mark after it: its byte, as in a code page 437 file.
        if (*p < 0x80 && (p + 1 == stop || p[1] < 0x80)) {
            if (*p == markup_line_feed)
                con_put(markup_line_feed);
            else
                con_put_glyph(*p);
            ++p;
            continue;
        }
        unicode_char c = unicode_char_at(p, static_cast<std::size_t>(stop - p));
        p += c.length;
        if (c.code_point == static_cast<char32_t>(markup_line_feed)) {
            con_put(markup_line_feed);
            continue;
        }
        if (c.valid && unicode_is_control(c.code_point) && c.code_point < 0x80) {
            con_put_glyph(static_cast<int>(c.code_point));
            continue;
        }
        char32_t base = !c.valid || unicode_is_control(c.code_point) ? 0xFFFD : c.code_point;
        char32_t marks[unicode_marks_max] = {};
        int mark_count = 0;
        if (unicode_columns(base) == 0) {
            marks[mark_count++] = base;
            base = ' ';
        }
        while (p < stop) {
            unicode_char next = unicode_char_at(p, static_cast<std::size_t>(stop - p));
            if (!next.valid || !unicode_is_zero_width(next.code_point))
                break;
            if (mark_count < unicode_marks_max)
                marks[mark_count++] = next.code_point;
            p += next.length;
        }
        if (base < 0x80 && mark_count == 0)
            con_put_glyph(static_cast<int>(base));
        else
            con_put_char(base, marks, mark_count);
    }
}

// Text from the help file: only its line feeds move the cursor; every other
// byte, a bell or a carriage return included, is shown as its glyph.
static void write_range(const char *begin, const char *end)
{
    if (unicode_file()) {
        write_unicode_range(begin, end);
        return;
    }
    for (; begin < end; ++begin) {
        if (*begin == markup_line_feed)
            con_put(markup_line_feed);
        else
            con_put_glyph(static_cast<uint8_t>(*begin));
    }
}

void link_highlight(link_entry *link, int on)
{
    if (!link)
        return;
    const display_colors &c = help_colors();
    con_goto(link->column, link->row);
    con_set_attr(on == 1 ? display_attribute(c.select_bg, c.select_fg) : display_attribute(c.window_bg, c.link_fg));
    write_range(link->shown_text, link->shown_text + std::strlen(link->shown_text));
    con_set_attr(display_attribute(c.window_bg, c.text_fg));
}

bool help_next_link(const char *rest, help_link_span *link, text_kind kind)
{
    link_marks<char> marks = link_scan(rest, rest + std::strlen(rest));
    if (marks.state != link_state::complete)
        return false; // no link, or damaged markup: the rest is drawn as it stands
    std::size_t shown_length = static_cast<std::size_t>(marks.shown_end - marks.shown);
    link->tilde = marks.tilde;
    link->keyword = marks.keyword;
    link->keyword_length = static_cast<std::size_t>(marks.keyword_end - marks.keyword);
    link->shown = marks.shown;
    if (kind == text_kind::unicode)
        link->shown_length = unicode_drawn_length(marks.shown, shown_length, markup_shown_text_max, shown_room);
    else
        link->shown_length = shown_length > markup_shown_text_max ? markup_shown_text_max : shown_length;
    link->rest = marks.closing_tilde + 1;
    return true;
}

void help_render_line(const char *line)
{
    const display_colors &c = help_colors();
    const char *rest = line;
    help_link_span link;
    while (help_next_link(rest, &link, topic_index_kind())) {
        write_range(rest, link.tilde);
        int column = con_column(), row = con_row();
        con_text_color(c.link_fg);
        write_range(link.shown, link.shown + link.shown_length);
        con_text_color(c.text_fg);
        add_link(link.keyword, link.keyword_length, link.shown, link.shown_length, column, row);
        rest = link.rest;
    }
    write_range(rest, rest + std::strlen(rest));
    // Output does not turn a line feed into CR LF.
    con_put('\r');
}

// Length of the line at text, its line feed included.
static int line_length(const uint8_t *text)
{
    const uint8_t *p = text;
    while (*p && *p != markup_line_feed)
        ++p;
    return static_cast<int>(p - text) + (*p == markup_line_feed ? 1 : 0);
}

int help_work_line(const uint8_t *text, char *work, text_kind kind)
{
    int length = line_length(text);
    bool has_line_feed = length > 0 && text[length - 1] == markup_line_feed;
    int kept = has_line_feed ? length - 1 : length;
    if (kind == text_kind::unicode)
        kept =
            static_cast<int>(unicode_drawn_length(reinterpret_cast<const char *>(text), static_cast<std::size_t>(kept),
                                                  markup_drawn_line_max, unicode_drawn_line_max));
    else if (kept > markup_drawn_line_max)
        kept = markup_drawn_line_max;
    std::memcpy(work, text, static_cast<std::size_t>(kept));
    if (has_line_feed)
        work[kept++] = markup_line_feed;
    work[kept] = 0;
    return length;
}

help_result help_load_topic(uint8_t *text, uint32_t offset)
{
    std::FILE *file = help_file();
    std::memset(text, 0, help_text_size());
    if (!file)
        return help_result::no_file;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
        return help_result::damaged;
    return lzw_expand_topic(file, text, help_text_size());
}

bool help_load_text(const uint8_t *text)
{
    pages.page_start[0] = 0;
    pages.last_page = 0;
    int counter = 1;
    int position = 0;
    while (text[position] != 0) {
        position += line_length(text + position);
        int p = counter / markup_page_lines;
        if (p != pages.last_page && text[position] != 0) {
            pages.last_page = p;
            if (p == markup_pages_max) {
                pages.last_page = 0;
                return false;
            }
            pages.page_start[p] = position;
        }
        ++counter;
    }
    return true;
}

int help_page_count() { return pages.last_page + 1; }

int help_page_start(int page) { return page >= 0 && page <= pages.last_page ? pages.page_start[page] : 0; }

static void add_footer_zones(int page)
{
    if (pages.last_page == 0)
        return;
    if (page > 0) {
        bool last = page == pages.last_page;
        if (!zone_add("PgUp", last ? 62 : 57, last ? 65 : 60, display_footer_row, display_footer_row))
            pages.zones_lost = true;
    }
    if (page < pages.last_page && !zone_add("PgDn", 62, 65, display_footer_row, display_footer_row))
        pages.zones_lost = true;
}

int help_footer_key(const char *label)
{
    if (std::strcmp(label, "PgUp") == 0)
        return input_pgup;
    if (std::strcmp(label, "PgDn") == 0)
        return input_pgdn;
    return input_none;
}

static const char *footer_label(int page)
{
    if (pages.last_page == 0)
        return "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
    if (page == 0)
        return "\xC4\xC4\xC4\xC4\xC4 PgDn ";
    if (page == pages.last_page)
        return "\xC4\xC4\xC4\xC4\xC4 PgUp ";
    return " PgUp/PgDn ";
}

bool help_page_zones(int page)
{
    if (!mouse_in_use())
        return true;
    zone_clear();
    pages.zones_lost = !key_bar_add_zones();
    add_footer_zones(page);
    link_entry *link = pages.first;
    while (link) {
        add_link_zone(link);
        link = link->next == pages.first ? nullptr : link->next;
    }
    return !pages.zones_lost;
}

bool help_draw_page(const uint8_t *text, int page)
{
    const display_colors &c = help_colors();
    if (page < 0 || page > pages.last_page)
        return true;
    pages.zones_lost = false;
    if (mouse_in_use()) {
        zone_clear();
        pages.zones_lost = !key_bar_add_zones();
    }
    con_clear();
    con_set_attr(display_attribute(c.window_bg, c.frame_fg));
    con_window(display_text_window.left, display_text_window.top, display_text_window.right,
               display_text_window.bottom);
    con_goto(page_label_column, 1);
    // The label ends in the window's last column: the cursor wraps to the
    // first column of row 2, where the page's first line goes.
    con_printf("Page %d of %d", page + 1, pages.last_page + 1);
    win_footer(footer_label(page));
    if (mouse_in_use())
        add_footer_zones(page);
    con_set_attr(display_attribute(c.window_bg, c.text_fg));
    link_list_free();
    int position = pages.page_start[page];
    pages.marked_count = 0;
    for (int line = 0; line < markup_page_lines; ++line)
        pages.line_row[line] = 0;
    for (int line = 0; line < markup_page_lines && text[position] != 0; ++line) {
        char work[help_work_line_size];
        position += help_work_line(text + position, work, topic_index_kind());
        pages.line_row[line] = con_row();
        help_render_line(work);
    }
    pages.current = pages.first;
    link_highlight(pages.current, 1);
    return !pages.zones_lost;
}

// The colours of a search match: black on cyan, or on the first of green,
// brown and red that is neither the window's background nor the selected
// link's, so that the reader tells the match from the link Enter follows.
static int match_attribute(const display_colors &c)
{
    for (int background : {3, 2, 6, 4})
        if (background != (c.window_bg & 7) && background != (c.select_bg & 7))
            return display_attribute(background, background == 4 ? 15 : 0);
    return display_attribute(c.select_bg, c.select_fg); // not reached: four backgrounds, two taken at most
}

void help_mark_text(int line, int column, int length)
{
    help_mark_clear();
    if (line < 0 || line >= markup_page_lines || pages.line_row[line] == 0 || column < 0)
        return;
    const display_colors &c = help_colors();
    constexpr int rows = display_text_window.bottom - display_text_window.top + 1;
    uint8_t *screen = con_screen_memory();
    const con_glyph *glyphs = con_glyph_plane();
    // Cell k of the line (a line wider than the text window goes on in the
    // next row) shows drawn column i; a blank left by a wide character that
    // went on in the next row shows none.
    for (int k = 0, i = 0; i < column + length && pages.marked_count < markup_drawn_line_max; ++k) {
        int row = pages.line_row[line] + k / markup_text_columns;
        if (row > rows)
            break;
        int screen_column = display_text_window.left + k % markup_text_columns;
        int screen_row = display_text_window.top + row - 1;
        int index = (screen_row - 1) * con_columns + screen_column - 1;
        if (glyphs[index].base == con_wrap_pad)
            continue;
        if (i++ < column)
            continue;
        uint8_t *cell = screen + 2 * index;
        pages.marked[pages.marked_count++] = {cell, cell[1]};
        cell[1] = static_cast<uint8_t>(match_attribute(c));
    }
}

void help_mark_clear()
{
    while (pages.marked_count > 0) {
        const marked_cell &m = pages.marked[--pages.marked_count];
        m.cell[1] = m.attribute;
    }
}

#if defined(QS_TESTING)
// The module's reset, in the tests' build only.
void page_reset()
{
    link_list_free();
    pages = page_state();
}
#endif

} // namespace qs
