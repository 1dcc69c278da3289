// Window labels, the status line and the one-line message box, on top of the
// pop-up window stack.
#pragma once

struct popup_window;

// Text straight into screen memory, (1, 1) being the top window's top-left
// frame corner, in the console's current attribute.
void win_write_at(int column, int row, const char *text);
void win_title(const char *text);
void win_footer(const char *text);
int win_status_row(int row);
void win_status(const char *text);
// A box at (column, row) (column 0 centres it) showing text for one second.
popup_window *win_message(int column, int row, const char *text);
