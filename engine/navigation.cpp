// The help display: help_show with its key bar, help window and the loop that
// pages, moves among links, follows them and goes back, by key and by mouse.
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/display.h"
#include "engine/goto.h"
#include "engine/help.h"
#include "engine/history.h"
#include "engine/key_bar.h"
#include "engine/key_list.h"
#include "engine/page.h"
#include "engine/reader.h"
#include "engine/search.h"
#include "format/alloc.h"
#include "format/markup.h"
#include "screen/console.h"
#include "screen/input_box.h"
#include "screen/keys.h"
#include "screen/label.h"
#include "screen/mouse.h"
#include "screen/window.h"
#include "screen/zones.h"

namespace qs {

namespace {

// The offset that stands for the list of topics go-to shows: no topic's
// stream can begin there.
constexpr uint32_t listed_topics = 0xFFFFFFFF;

// One call of help_show: what it shows and where the user came from. The
// display keeps no state between calls.
struct display {
    uint8_t *text = nullptr;
    uint32_t topic = 0;
    int page = 0;
    int drawn = -1;                    // the page on screen, or -1
    history_node *history = nullptr;   // top of the stack
    char listed[topic_name_size] = {}; // what the list of topics shows, while topic is listed_topics
    bool matched = false;              // match holds the last match search showed
    search_place match = {};
    help_result result = help_result::ok; // the first thing that went wrong, or what ended the display
    char name[topic_name_size] = {};      // the name the topic shown (not the list) was reached by
    help_follow *follow = nullptr;        // help_show_following's, or nullptr
    bool woken = false;                   // follow's woken ended the display
    bool left = false;                    // the user left (Esc, q, a right click)
};

} // namespace

// false when no node can be allocated (nothing changes).
static bool push_history(display *d, uint32_t offset) { return history_push(&d->history, offset, d->listed); }

// The key code that a click on a zone labelled label stands for. A link's
// label selects that link and follows it.
static int click_to_key(const hot_zone *zone)
{
    if (!zone)
        return input_click;
    if (int key = key_bar_key(zone->label))
        return key;
    if (int key = help_footer_key(zone->label))
        return key;
    link_entry *link = link_first();
    if (!link)
        return input_click;
    do {
        // A label keeps the first bytes of a long shown text (a Unicode
        // one): such a link is told by where it stands too.
        constexpr std::size_t label_room = sizeof zone->label - 1;
        bool cut = std::strlen(link->shown_text) > label_room;
        if (std::strncmp(link->shown_text, zone->label, label_room) == 0 &&
            (!cut || (link->column == zone->first_column && link->row == zone->first_row))) {
            link_highlight(link_current(), 0);
            link_highlight(link, 1);
            link_set_current(link);
            return input_enter;
        }
        link = link->next;
    } while (link != link_first());
    return input_click;
}

static link_entry *link_before(link_entry *link)
{
    link_entry *p = link;
    while (p->next != link)
        p = p->next;
    return p;
}

static void move_selection(bool forward)
{
    link_entry *current = link_current();
    if (!current)
        return;
    link_highlight(current, 0);
    current = forward ? current->next : link_before(current);
    link_set_current(current);
    link_highlight(current, 1);
}

// Remembers name (cut to fit) as the one the topic shown was reached by.
static void set_name(display *d, const char *name)
{
    std::strncpy(d->name, name, sizeof d->name - 1);
    d->name[sizeof d->name - 1] = '\0';
}

// The name of the topic whose stream begins at offset ("" when none has).
static const char *name_at(uint32_t offset)
{
    for (const topic_entry *entry = topic_index_head(); entry; entry = entry->next)
        if (entry->offset == offset)
            return entry->name;
    return "";
}

// Keeps what went wrong when nothing went wrong before; the display goes on.
static void note(display *d, help_result result)
{
    if (d->result == help_result::ok)
        d->result = result;
}

// No memory for a hot zone: the display cannot go on. Always false.
static bool zones_lost(display *d)
{
    win_message(0, 10, "Memory Allocation Error");
    d->result = help_result::no_zone_memory;
    return false;
}

// Draws the page d is on; false when the display cannot go on.
static bool draw_page(display *d)
{
    bool zones = help_draw_page(d->text, d->page);
    d->drawn = d->page;
    return zones || zones_lost(d);
}

// After a box over the page: the page's text window comes back, and its
// zones (the box emptied the zone list), so that the mouse keeps working on
// it. false when the display cannot go on.
static bool page_back(display *d)
{
    con_window(display_text_window.left, display_text_window.top, display_text_window.right,
               display_text_window.bottom);
    return help_page_zones(d->drawn) || zones_lost(d);
}

// Loads the topic d shows (a help file topic, or the list of topics). A
// topic the decoder cannot get tables for shows as one empty page, one cut
// short as far as it goes. false when the display cannot go on: a broken
// stream, a topic of too many pages, no memory for the list of topics.
static bool load_topic(display *d)
{
    if (d->topic == listed_topics) {
        if (!goto_list(d->listed, d->text)) {
            win_message(0, 10, "Unable to Allocate Table Space");
            note(d, help_result::no_memory);
            return false;
        }
    } else {
        switch (help_result loaded = help_load_topic(d->text, d->topic)) {
        case help_result::ok:
            break;
        case help_result::broken:
            d->result = loaded;
            return false;
        case help_result::no_memory:
            win_message(0, 10, "Unable to Allocate Table Space");
            note(d, loaded);
            break;
        default:
            note(d, help_result::damaged);
            break;
        }
    }
    if (help_load_text(d->text))
        return true;
    win_message(0, 10, "Number of Pages Exceeded");
    return false;
}

// Goes to the topic named name, as a link to it does; stays on the page
// when it leads nowhere.
static bool go_to_name(display *d, const char *name)
{
    auto found = topic_find(name);
    if (!found)
        found = topic_find(markup_default_topic);
    if (!found) {
        win_message(0, 10, "No Help Available");
        return page_back(d);
    }
    if (!push_history(d, d->topic)) {
        note(d, help_result::no_memory);
        help_beep();
        return true;
    }
    d->topic = *found;
    set_name(d, name);
    d->drawn = -1;
    d->page = 0;
    return load_topic(d);
}

// Follows the current link; stays on the page when it leads nowhere.
static bool follow_link(display *d)
{
    link_entry *link = link_current();
    if (!link) {
        help_beep();
        return true;
    }
    return go_to_name(d, link->keyword);
}

static bool go_back(display *d)
{
    if (!history_pop(&d->history, &d->topic, d->listed)) {
        help_beep();
        return true;
    }
    d->drawn = -1;
    d->page = 0;
    // A topic gone back to is named as its record is (the list of topics keeps
    // the name of the topic it was asked from).
    if (d->topic != listed_topics)
        set_name(d, name_at(d->topic));
    return load_topic(d);
}

// Shows the match found: its topic (pushing the one left on the history),
// its page, and the matched text marked until the next key.
static bool show_match(display *d, const search_place &found)
{
    if (found.topic != d->topic) {
        if (!push_history(d, d->topic)) {
            note(d, help_result::no_memory);
            help_beep();
            return true;
        }
        d->topic = found.topic;
        set_name(d, name_at(found.topic));
        if (!load_topic(d))
            return false;
    }
    d->page = found.line / markup_page_lines;
    if (!draw_page(d))
        return false;
    help_mark_text(found.line % markup_page_lines, found.column, found.columns);
    d->match = found;
    d->matched = true;
    return true;
}

// The next match (forward) or the previous one: from the last match shown
// while its page is still on screen, else from the top of the page on screen
// (forward) or its end.
static bool search_again(display *d, bool forward)
{
    if (search_text_length() == 0) {
        help_beep();
        return true;
    }
    int line, column;
    search_again_from(d->matched ? &d->match : nullptr, d->topic, d->page, forward, &line, &column);
    search_place found;
    switch (search_find(d->topic, line, column, forward, &found)) {
    case search_outcome::found:
        return show_match(d, found);
    case search_outcome::not_found:
        win_message(0, 10, "Not Found");
        break;
    case search_outcome::no_memory:
        win_message(0, 10, "Unable to Allocate Search Space");
        note(d, help_result::no_memory);
        break;
    }
    return page_back(d);
}

// The search box, then the first match at or after the top of the page.
static bool search_prompt(display *d)
{
    char text[input_box_text_max + 1];
    input_box_request request = {"Search for:", text, input_box_room_max, nullptr, help_beep};
    // A Unicode file is searched for any character, typed or pasted.
    request.characters = topic_index_kind() == text_kind::unicode;
    request.bytes = input_box_text_max;
    bool entered = input_box(&request);
    if (!page_back(d))
        return false;
    if (!entered || text[0] == 0)
        return true;
    search_set_text(text);
    d->matched = false;
    return search_again(d, true);
}

// The go-to box: the topic named so, the list of the topics whose names
// begin so, or, when none does, what a link to that name shows.
static bool go_to_prompt(display *d)
{
    char name[topic_name_size];
    input_box_request request = {"Go to topic:", name, topic_name_size - 1, goto_complete, help_beep};
    // A Unicode file's names are UTF-8 within the name field's bytes.
    request.characters = topic_index_kind() == text_kind::unicode;
    request.bytes = topic_name_size - 1;
    bool entered = input_box(&request);
    if (!page_back(d))
        return false;
    if (!entered)
        return true;
    if ((name[0] != 0 && topic_find(name)) || goto_count(name) == 0)
        return go_to_name(d, name);
    if (!push_history(d, d->topic)) {
        note(d, help_result::no_memory);
        help_beep();
        return true;
    }
    d->topic = listed_topics;
    std::memcpy(d->listed, name, sizeof d->listed);
    d->drawn = -1;
    d->page = 0;
    return load_topic(d);
}

// Turns to page, or beeps when the topic has no such page or it is the one
// shown.
static void turn_to(display *d, int page)
{
    if (page < 0 || page >= help_page_count() || page == d->page)
        help_beep();
    else
        d->page = page;
}

// Runs the loop until Esc (or q), or until a topic has more pages than allowed.
static void run(display *d)
{
    for (;;) {
        if (d->drawn != d->page && !draw_page(d))
            return;
        if (mouse_in_use())
            mouse_show();
        int key = input_wait(d->follow != nullptr);
        if (mouse_in_use())
            mouse_hide();
        if (key == input_woken) {
            if (d->follow->woken(d->follow->context)) {
                d->woken = true;
                return;
            }
            continue;
        }
        help_mark_clear();
        if (mouse_in_use() && key == input_click)
            key = click_to_key(zone_hit());
        switch (key) {
        case input_enter:
            if (!follow_link(d))
                return;
            break;
        case input_esc:
        case 'q':
            d->left = true;
            return;
        case input_up:
        case input_left:
        case input_shift_tab:
            move_selection(false);
            break;
        case input_right:
        case input_down:
        case input_tab:
            move_selection(true);
            break;
        case input_pgup:
            turn_to(d, d->page - 1);
            break;
        case input_pgdn:
        case input_space:
            turn_to(d, d->page + 1);
            break;
        case input_home:
            turn_to(d, 0);
            break;
        case input_end:
            turn_to(d, help_page_count() - 1);
            break;
        case input_alt_f1:
        case input_backspace:
            if (!go_back(d))
                return;
            break;
        case '/':
        case input_ctrl_f:
            if (!search_prompt(d))
                return;
            break;
        case 'n':
        case input_f3:
            if (!search_again(d, true))
                return;
            break;
        case 'N':
        case input_shift_f3:
            if (!search_again(d, false))
                return;
            break;
        case 'g':
            if (!go_to_prompt(d))
                return;
            break;
        case '?':
        case input_f1: // the key bar shows Alt/F1, which a reader may take for F1
            key_list_show();
            if (!page_back(d))
                return;
            break;
        case input_ctrl_l:
            con_repaint();
            break;
        default:
            help_beep();
            break;
        }
    }
}

// The notice of a display that follows a help file, in a box over the page
// until the display ends: keys but Esc and q (and a right click) are refused.
static void run_notice(display *d)
{
    if (!draw_page(d))
        return;
    bool boxed = win_message_open(0, 10, d->follow->notice) != nullptr;
    for (;;) {
        int key = input_wait(true);
        if (key == input_esc || key == 'q') {
            d->left = true;
            break;
        }
        if (key == input_woken) {
            if (d->follow->woken(d->follow->context)) {
                d->woken = true;
                break;
            }
            continue;
        }
        help_beep();
    }
    if (boxed)
        win_close();
}

namespace {

// What help_show puts back when it ends: the key bar's row, the attribute, and the
// caller's text window with its cursor (a message box or the help window
// closing would leave the whole screen as text window).
struct caller_state {
    uint8_t bar_row[con_columns * 2];
    int attr;
    int left, top, right, bottom;
    int column, row;
};

} // namespace

static void save_caller(caller_state *s)
{
    con_save_rect(1, display_key_bar_row, con_columns, display_key_bar_row, s->bar_row);
    s->attr = con_attr();
    con_get_window(&s->left, &s->top, &s->right, &s->bottom);
    s->column = con_column();
    s->row = con_row();
}

static void restore_caller(const caller_state *s)
{
    con_set_attr(s->attr);
    con_window(s->left, s->top, s->right, s->bottom);
    con_goto(s->column, s->row);
    con_restore_rect(1, display_key_bar_row, con_columns, display_key_bar_row, s->bar_row);
}

// help_show, and help_show_following when follow is given.
static help_result show(const char *topic, help_follow *follow)
{
    if (follow) {
        // Where a display that never ran stood: where it was to start.
        follow->ended_by_wake = false;
        follow->ended_by_user = false;
        std::strncpy(follow->topic, topic, sizeof follow->topic - 1);
        follow->topic[sizeof follow->topic - 1] = '\0';
        follow->shown_page = follow->page;
    }
    caller_state caller;
    save_caller(&caller);
    display d;
    d.text = static_cast<uint8_t *>(alloc_get(help_text_size()));
    if (!d.text) {
        win_message(0, 10, "Unable to Allocate Buffer Space");
        restore_caller(&caller);
        return help_result::no_memory;
    }
    std::optional<uint32_t> found;
    help_result missing = help_result::no_file;
    if (!help_file()) {
        win_message(0, 10, "No Help File");
    } else {
        // A name too long for a topic record is simply not found.
        found = topic_find(topic);
        if (!found)
            found = topic_find(markup_default_topic);
        missing = help_result::no_topic;
        if (!found)
            win_message(0, 10, "No Help Text");
    }
    if (!found) {
        alloc_free(d.text);
        restore_caller(&caller);
        return missing;
    }
    d.topic = *found;
    set_name(&d, topic);
    d.follow = follow;
    // The bottom marker; without it going back simply beeps.
    if (!push_history(&d, 0))
        note(&d, help_result::no_memory);

    const display_colors &c = help_colors();
    key_bar_draw();
    popup_window *below = win_top();
    constexpr display_rect w = display_help_window;
    win_open(w.left, w.top, w.right, w.bottom, c.frame_fg, c.window_bg, 1);
    bool opened = win_top() != below;
    if (opened) {
        // Without room for what it covers the window opens all the same, and
        // leaves its cells behind when it closes.
        if (!win_top()->saved_cells)
            note(&d, help_result::no_memory);
        help_set_cursor(0);
        con_set_attr(display_attribute(c.window_bg, c.title_fg));
        win_title(" Help ");
        con_set_attr(display_attribute(c.window_bg, c.text_fg));
    } else {
        note(&d, help_result::no_memory); // no record for the window: the display cannot run
    }

    if (follow)
        con_set_wake(follow->wake);
    if (opened && load_topic(&d)) {
        if (follow) {
            d.page = follow->page < help_page_count() ? follow->page : help_page_count() - 1;
            if (d.page < 0)
                d.page = 0;
        }
        if (follow && follow->notice)
            run_notice(&d);
        else
            run(&d);
    }
    if (follow) {
        con_set_wake(-1);
        follow->ended_by_wake = d.woken;
        follow->ended_by_user = d.left;
        std::memcpy(follow->topic, d.name, sizeof follow->topic);
        follow->shown_page = d.page;
    }
    // A terminal that stopped serving ended the display: every read gave Esc.
    switch (con_failed()) {
    case con_failure::none:
        break;
    case con_failure::hung_up:
        d.result = help_result::no_terminal;
        break;
    case con_failure::no_memory:
        d.result = help_result::no_memory;
        break;
    }

    alloc_free(d.text);
    history_free(&d.history);
    link_list_free();
    if (opened)
        win_close();
    restore_caller(&caller);
    return d.result;
}

help_result help_show(const char *topic) { return show(topic, nullptr); }

help_result help_show_following(const char *topic, help_follow *follow) { return show(topic, follow); }

} // namespace qs
