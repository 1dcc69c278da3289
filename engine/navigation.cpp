// The help display: help_show with its key bar, help window and the loop that
// pages, moves among links, follows them and goes back, by key and by mouse.
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/help.h"
#include "engine/navigation.h"
#include "engine/page.h"
#include "engine/reader.h"
#include "format/alloc.h"
#include "screen/console.h"
#include "screen/label.h"
#include "screen/mouse.h"
#include "screen/window.h"

namespace qs {

namespace {

struct navigation_state {
    history_node *history = nullptr; // top of the back-navigation stack
};

navigation_state navigation;

constexpr int topic_name_room = 29;

// The key bar on row 25, columns 5 to 76: "A" marks a key name, "-" a description.
constexpr char key_bar_text[] = "Alt/F1 Prev Topic  \x18\x19\x1B\x1A-Pick Topic  <\xC4\xD9-Go To Topic  ESC-Exit QUILLSCOPE";
constexpr char key_bar_mask[] = "AAAAAA-------------AAAAA------------AAAA-------------AAAA---------------";
static_assert(sizeof key_bar_text == 73 && sizeof key_bar_mask == 73);

// The page's text window, set back after a message box.
constexpr int text_left = 7, text_top = 4, text_right = 72, text_bottom = 21;

} // namespace

static int attribute(int background, int foreground) { return (background * 16 + foreground) & 0xFF; }

int history_push(uint32_t offset)
{
    auto *node = static_cast<history_node *>(alloc_get(sizeof(history_node)));
    if (!node)
        return 0;
    node->offset = offset;
    node->next = navigation.history;
    navigation.history = node;
    return 1;
}

void history_free()
{
    // Every node goes, the bottom marker too, whatever offsets they hold.
    while (navigation.history) {
        history_node *next = navigation.history->next;
        alloc_free(navigation.history);
        navigation.history = next;
    }
}

history_node *history_top() { return navigation.history; }

static void draw_key_bar()
{
    const display_colors &c = help_colors();
    con_set_attr(attribute(c.bar_bg, c.bar_text_fg));
    for (int column = 1; column <= con_columns; ++column)
        win_put_char(' ', 25, column);
    for (int i = 0; key_bar_text[i]; ++i) {
        con_text_color(key_bar_mask[i] == 'A' ? c.bar_key_fg : c.bar_text_fg);
        win_put_char(static_cast<uint8_t>(key_bar_text[i]), 25, 5 + i);
    }
}

// The key code that a click on a zone labelled label stands for. A link's
// label selects that link and follows it.
static int click_to_key(const hot_zone *zone)
{
    if (!zone)
        return input_click;
    static const struct {
        const char *label;
        int key;
    } keys[] = {{"AltF1", input_alt_f1}, {"PgDn", input_pgdn}, {"PgUp", input_pgup},
                {"ESC", input_esc},      {"RET", input_enter},   {"PICK", input_down}};
    for (const auto &k : keys)
        if (std::strcmp(zone->label, k.label) == 0)
            return k.key;
    link_entry *link = link_first();
    if (!link)
        return input_click;
    do {
        if (std::strcmp(link->shown_text, zone->label) == 0) {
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

namespace {

// One call of help_show: what it shows and what it puts back at the end.
struct display {
    uint8_t *text = nullptr;
    uint32_t topic = 0;
    int page = 0;
    int drawn = -1; // the page on screen, or -1
};

} // namespace

// Follows the current link; stays on the page when it leads nowhere.
static bool follow_link(display *d)
{
    link_entry *link = link_current();
    if (!link) {
        help_beep();
        return true;
    }
    auto found = topic_find(link->keyword);
    if (!found)
        found = topic_find("_DEFAULT");
    if (!found) {
        win_message(0, 10, "No Help Available");
        con_window(text_left, text_top, text_right, text_bottom);
        // The box emptied the zone list; the page's zones come back so that
        // the mouse keeps working on it.
        help_page_zones(d->drawn);
        return true;
    }
    if (!history_push(d->topic)) {
        help_beep();
        return true;
    }
    d->topic = *found;
    d->drawn = -1;
    d->page = 0;
    return help_load_topic(d->text, d->topic);
}

static bool go_back(display *d)
{
    history_node *top = history_top();
    // The bottom marker is the node with nothing under it.
    if (!top || !top->next) {
        help_beep();
        return true;
    }
    d->topic = top->offset;
    navigation.history = top->next;
    alloc_free(top);
    d->drawn = -1;
    d->page = 0;
    return help_load_topic(d->text, d->topic);
}

// Runs the loop until Esc, or until a topic has more pages than allowed.
static void run(display *d)
{
    for (;;) {
        if (d->drawn != d->page) {
            help_draw_page(d->text, d->page);
            d->drawn = d->page;
        }
        if (mouse_in_use)
            mouse_show();
        int key;
        while ((key = input_get()) == input_none) {
        }
        if (mouse_in_use)
            mouse_hide();
        if (mouse_in_use && key == input_click)
            key = click_to_key(zone_hit());
        switch (key) {
        case input_enter:
            if (!follow_link(d))
                return;
            break;
        case input_esc:
            return;
        case input_up:
        case input_left:
            move_selection(false);
            break;
        case input_right:
        case input_down:
            move_selection(true);
            break;
        case input_pgup:
            if (d->page == 0)
                help_beep();
            else
                --d->page;
            break;
        case input_pgdn:
            if (d->page == help_page_count() - 1)
                help_beep();
            else
                ++d->page;
            break;
        case input_alt_f1:
        case input_backspace:
            if (!go_back(d))
                return;
            break;
        default:
            help_beep();
            break;
        }
    }
}

namespace {

// What help_show puts back when it ends: row 25, the attribute, and the
// caller's text window with its cursor (a message box or the help window
// closing would leave the whole screen as text window).
struct caller_state {
    uint8_t row_25[con_columns * 2];
    int attr;
    int left, top, right, bottom;
    int column, row;
};

} // namespace

static void save_caller(caller_state *s)
{
    con_save_rect(1, 25, con_columns, 25, s->row_25);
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
    con_restore_rect(1, 25, con_columns, 25, s->row_25);
}

int help_show(const char *topic)
{
    caller_state caller;
    save_caller(&caller);
    display d;
    d.text = static_cast<uint8_t *>(alloc_get(help_text_size));
    if (!d.text) {
        win_message(0, 10, "Unable to Allocate Buffer Space");
        restore_caller(&caller);
        return 0;
    }
    char name[topic_name_room + 1] = {};
    if (topic)
        std::strncpy(name, topic, topic_name_room);
    std::optional<uint32_t> found;
    if (!help_file()) {
        win_message(0, 10, "No Help File");
    } else {
        found = topic_find(name);
        if (!found)
            found = topic_find("_DEFAULT");
        if (!found)
            win_message(0, 10, "No Help Text");
    }
    if (!found) {
        alloc_free(d.text);
        restore_caller(&caller);
        return 0;
    }
    d.topic = *found;
    history_free();
    history_push(0); // the bottom marker; without it going back simply beeps

    const display_colors &c = help_colors();
    draw_key_bar();
    popup_window *below = win_top();
    win_open(5, 3, 74, 22, c.frame_fg, c.window_bg, 1);
    bool opened = win_top() != below;
    if (opened) {
        help_set_cursor(0);
        con_set_attr(attribute(c.window_bg, c.title_fg));
        win_title(" Help ");
        con_set_attr(attribute(c.window_bg, c.text_fg));
    }

    // Without its window (no memory for the record) the display cannot run.
    if (opened && help_load_topic(d.text, d.topic))
        run(&d);

    alloc_free(d.text);
    history_free();
    link_list_free();
    if (opened)
        win_close();
    restore_caller(&caller);
    return 0;
}

} // namespace qs
