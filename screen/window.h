// Screen cells and the pop-up window stack: direct cell writes, the cursor
// shape, framed windows with shadow and growing animation, and the hot-zone
// list that the mouse layer fills and that opening a window empties.
#pragma once
#include <cstdint>

namespace qs {

struct popup_window {
    int16_t left;         // column of the frame's left side
    int16_t top;          // row of the frame's top side
    int16_t outer_right;  // frame's right side + 1: the shadow column
    int16_t outer_bottom; // frame's bottom side + 1: the shadow row
    int16_t inner_rows;   // rows inside the frame
    int16_t width;        // columns from left to right side, both included
    uint16_t saved_attr;  // console attribute before the window opened
    uint16_t saved_cursor; // cursor shape before the window opened
    uint8_t *saved_cells; // covered rectangle, or nullptr
    popup_window *previous;
};

struct hot_zone {
    char label[30];
    int16_t first_column;
    int16_t first_row;
    int16_t last_column;
    int16_t last_row;
    int16_t click_column; // last click; kept in the list's first record only
    int16_t click_row;
    hot_zone *next;       // the zone added before this one
};

// 1 single line, 2 double line, any other value is the character of every
// frame position.
extern int win_frame_style;
// 1 while the mouse is used (set by mouse_init, cleared by help_close).
extern int mouse_in_use;

// Selects screen memory, sets the underline cursor (0x0607) and empties the
// window stack: records of windows still open are freed, what they covered is
// not put back, and the text window becomes the whole screen. A character
// other than 0 fills every cell with it.
void win_init(int attribute, int character);
// Tests: every piece of the window library's state back at its start values
// (no window, no zone, explode off, frame style 1, mouse not in use, video
// not ready); records still held are freed.
void win_reset();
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
void zone_clear();

// The window on top of the stack, or nullptr.
popup_window *win_top();
// The most recently added hot zone, or nullptr.
hot_zone *zone_first();
// Sets the first zone (the mouse layer's zone_add pushes records here).
void zone_set_first(hot_zone *zone);

// Steps of opening a window, exposed for the labels and for tests.
void win_select_inside();
void win_draw();
void win_draw_frame(int left, int top, int right, int bottom);
void win_explode(int left, int top, int right, int bottom);

} // namespace qs
