#include "engine/key_list.h"

#include "engine/display.h"
#include "engine/help.h"
#include "screen/console.h"
#include "screen/keys.h"
#include "screen/label.h"
#include "screen/mouse.h"
#include "screen/window.h"

namespace qs {

namespace {

struct key_line {
    const char *keys; // drawn in the link colour
    const char *what;
};

// One table row a line; the README and qsview(1) list the same keys.
constexpr key_line key_lines[] = {
    {"PgUp PgDn Space", "turn the page"},
    {"Home End", "first and last page"},
    {"\x18\x19\x1B\x1A Tab Shift-Tab", "move among the links"},
    {"Enter", "follow the selected link"},
    {"Alt-F1 Backspace", "back to the topic you came from"},
    {"/ Ctrl-F", "search for a word"},
    {"n F3  N Shift-F3", "next and previous match"},
    {"g", "go to a topic by its name"},
    {"Ctrl-L", "draw the screen anew"},
    {"? F1", "this list"},
    {"Esc q", "leave the help"},
};
constexpr int key_line_count = sizeof key_lines / sizeof key_lines[0];
constexpr int keys_width = 20; // the keys' column, with two blanks at least after the longest
constexpr int inside_width = 1 + keys_width + 32 + 1;
constexpr int left = 40 - (inside_width + 2) / 2;
constexpr int top = display_help_window.top + 3;
static_assert(top + key_line_count + 3 < display_help_window.bottom, "the list must fit the help window");

} // namespace

void key_list_show()
{
    const display_colors &c = help_colors();
    popup_window *below = win_top();
    // A blank line above and below the keys, and the frame.
    win_open(left, top, left + inside_width + 1, top + key_line_count + 3, c.frame_fg, c.window_bg, 1);
    if (win_top() == below)
        return;
    con_set_attr(display_attribute(c.window_bg, c.title_fg));
    win_title(" Keys ");
    con_set_attr(display_attribute(c.window_bg, c.frame_fg));
    win_footer(" Esc closes ");
    for (int i = 0; i < key_line_count; ++i) {
        con_text_color(c.link_fg);
        con_goto(2, i + 2);
        con_write_glyphs(key_lines[i].keys);
        con_text_color(c.text_fg);
        con_goto(2 + keys_width, i + 2);
        con_write(key_lines[i].what);
    }
    int shape = win_cursor_shape();
    win_set_cursor(0);
    if (mouse_in_use())
        mouse_show();
    // The keys that close it; any other is refused as the page refuses one.
    for (int key; (key = input_wait()) != input_esc && key != input_enter && key != input_click && key != 'q' &&
                  key != '?' && key != input_f1;) {
        if (key == input_ctrl_l)
            con_repaint();
        else
            help_beep();
    }
    if (mouse_in_use())
        mouse_hide();
    win_set_cursor(shape);
    win_close();
}

} // namespace qs
