// Screen cells and the pop-up window stack: direct cell writes, the cursor
// shape, framed windows with shadow and growing animation. Opening a window
// while the mouse is in use empties the hot-zone list.
#pragma once
#include <cstdint>

namespace qs {

struct con_glyph;

struct popup_window {
    int16_t left;            // column of the frame's left side
    int16_t top;             // row of the frame's top side
    int16_t outer_right;     // frame's right side + 1: the shadow column
    int16_t outer_bottom;    // frame's bottom side + 1: the shadow row
    int16_t inner_rows;      // rows inside the frame
    int16_t width;           // columns from left to right side, both included
    uint16_t saved_attr;     // console attribute before the window opened
    uint16_t saved_cursor;   // cursor shape before the window opened
    uint8_t *saved_cells;    // covered rectangle, or nullptr
    con_glyph *saved_glyphs; // its glyphs when any is not 0, or nullptr
    popup_window *previous;
};

// Selects screen memory, sets the underline cursor (0x0607) and empties the
// window stack: records of windows still open are freed, what they covered is
// not put back, and the text window becomes the whole screen. A character
// other than 0 fills every cell with it.
void win_init(int attribute, int character);
// Runs win_init(0, 0) the first time it is called (as the first win_open,
// win_close, win_put_char or win_status does).
void win_ensure_ready();
// Writes one cell with the console's attribute; a cell off the screen is
// skipped. Never moves the cursor or scrolls.
void win_put_char(int character, int row, int column);
// Opens a framed window with its shadow on top of the stack. When the record
// cannot be allocated nothing changes; when the save buffer cannot be, the
// window opens unsaved.
void win_open(int left, int top, int right, int bottom, int frame_colour, int background, int save);
// Closes the top window, putting back what its open changed; the new top
// window, or nullptr. With no window open it changes nothing.
popup_window *win_close();
int win_set_explode(int on);
// 0 hides the cursor.
void win_set_cursor(int shape);
// The shape last given to win_set_cursor (0 when hidden).
int win_cursor_shape();
// The window on top of the stack, or nullptr.
popup_window *win_top();
// Makes the part of the top window's inside that lies on the screen the
// console's text window (the whole screen with no window open); with no inside
// on the screen the text window stays as it is. The labels call it to give the
// text window back after writing elsewhere.
void win_select_inside();

} // namespace qs
