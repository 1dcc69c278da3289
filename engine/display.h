// Where the help display stands on the 80 x 25 screen and how its colours make
// attributes: shared by the key bar, the pages and the navigation loop.
#pragma once

#include "format/markup.h"

namespace qs {

struct display_rect {
    int left, top, right, bottom; // screen cells, all included
};

// The help window's frame.
constexpr display_rect display_help_window = {5, 3, 74, 22};
// The page's text window: the help window's inside less a blank column on
// either side, as wide as the text a source may hold.
constexpr display_rect display_text_window = {display_help_window.left + 2, display_help_window.top + 1,
                                              display_help_window.left + 1 + markup_text_columns,
                                              display_help_window.bottom - 1};
static_assert(display_text_window.right == display_help_window.right - 2);
// The help window's bottom frame line, in the text window's rows.
constexpr int display_footer_row = display_help_window.bottom - display_text_window.top + 1;
// The key bar: the whole of the screen's last row, its keys from this column.
constexpr int display_key_bar_row = 25;
constexpr int display_key_bar_column = 5;

// An attribute: background * 16 + foreground, cut to a byte.
constexpr int display_attribute(int background, int foreground) { return (background * 16 + foreground) & 0xFF; }

} // namespace qs
