// Mouse and hot zones: the mouse driver (reset, pointer, buttons and cell),
// adding and hit-testing hot zones, and input_get, which merges mouse and
// keyboard into one stream of key codes.
#pragma once
#include <cstdint>

#include "screen/keys.h"

namespace qs {

struct hot_zone;

// Resets the driver: the button count (1 to 3) with mouse_in_use set, or 0
// with it cleared when there is no usable mouse.
int mouse_init();
// Show or hide the pointer; a repeated call does not reach the driver.
void mouse_show();
void mouse_hide();
// The driver's button bits (bit 0 left, bit 1 right, bit 2 middle); the cell
// under the pointer, 1-based, through column and row (either may be nullptr).
int mouse_read(int16_t *column, int16_t *row);
// Pushes a zone on the window library's zone list; a label of 30 characters
// or more keeps its first 29. Out of memory: shows "Memory Allocation Error",
// restores the terminal, prints the message and ends the program (status 1).
void zone_add(const char *label, int first_column, int last_column, int first_row, int last_row);
// The zone hit by the last recorded click (the one added last among
// overlapping zones; only a zone's first row counts), or nullptr.
hot_zone *zone_hit();
// One key code without waiting: 0 when nothing happened, 1 for a completed
// left click (its position recorded in the first zone), 27 for a right click,
// else the last key typed (scan code + 128 for an extended key).
int input_get();
// Tests: pointer hidden and no button held, as at start.
void mouse_reset();

} // namespace qs
