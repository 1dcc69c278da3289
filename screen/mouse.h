// The mouse: the driver (reset, pointer, buttons and cell), whether the
// library uses it, and input_get and input_next, which merge mouse and
// keyboard into one stream of key codes (screen/keys.h).
#pragma once
#include <cstdint>

namespace qs {

// Resets the driver: the button count (1 to 3), the mouse then in use, or 0
// and not in use when there is no usable mouse.
int mouse_init();
// True from a mouse_init that found a mouse until mouse_stop: input_get reads
// the mouse, and opening a window empties the hot-zone list.
bool mouse_in_use();
// The mouse is no longer used; pointer and driver are left as they are.
void mouse_stop();
// Show or hide the pointer; a repeated call does not reach the driver.
void mouse_show();
void mouse_hide();
// The driver's button bits (bit 0 left, bit 1 right, bit 2 middle); the cell
// under the pointer, 1-based, through column and row (either may be nullptr).
int mouse_read(int16_t *column, int16_t *row);
// One key code without waiting: input_none when nothing happened, input_click
// for a completed left click (kept by zone_record_click), input_esc for a
// right click, else the last key typed (scan code + 128 for an extended key).
int input_get();
// The next code input_get gives other than input_none, sleeping while
// nothing comes (con_wait_input), so that a waiting program makes no
// wake-ups. Headless it never waits: with the script used up, it gives Esc.
// With wake set, input_woken when no key or click is there and the console's
// wake descriptor has input (con_set_wake), which is left unread.
int input_wait(bool wake = false);
// input_wait for typing: the next key, whatever follows it (the rest stay
// for later calls), so that every key typed or pasted counts, in order; a
// click or a right click as input_wait gives them. Sleeps while nothing
// comes, as input_wait does. *extended tells an extended key (scan code +
// 128) from a character byte of the same value.
int input_next(bool *extended);
// On a console whose device failed (con_failed), input_get, input_wait and
// input_next give input_esc at once, so that every loop of the display ends.

} // namespace qs
