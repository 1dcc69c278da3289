// Window labels, the status line and the one-line message box, on top of the
// pop-up window stack.
#pragma once

namespace qs {

struct popup_window;

// Text straight into screen memory, (1, 1) being the top window's top-left
// frame corner, in the console's current attribute; after column 80 it goes
// on at column 1 of the next row, and cells off the screen are skipped. The
// cursor does not move. With no window open these three do nothing.
void win_write_at(int column, int row, const char *text);
// Centred on the top frame line; a text longer than the room between the
// corners keeps its first characters.
void win_title(const char *text);
// Right-aligned on the bottom frame line, one frame cell before the corner; a
// text too long for the room keeps its first characters. Erases nothing.
void win_footer(const char *text);
// Sets the row of later status lines (25 at start); returns row.
int win_status_row(int row);
// The status line: row 25 yellow on magenta with the text centred, any other
// row light cyan on blue from column 3. A text is cut where it would reach
// column 80; a status row off the screen shows nothing. Cursor, its shape,
// attribute and the top window's text window are left as they were.
void win_status(const char *text);
// A box at (column, row) (column 0 centres it) showing text for one second,
// then closed; returns the top window after it closed. A text longer than 73
// characters keeps its first 73 (the box and its shadow then span columns 1
// to 78). When the box's window cannot be opened nothing is shown, nothing
// waits, and the caller's top window is returned.
popup_window *win_message(int column, int row, const char *text);
// The box of win_message, left open until the caller closes it with
// win_close: the box, or nullptr when its window cannot be opened (nothing
// is shown then).
popup_window *win_message_open(int column, int row, const char *text);

} // namespace qs
