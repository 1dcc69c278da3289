// Mouse and hot zones: the mouse driver (reset, pointer, buttons and cell),
// adding and hit-testing hot zones, and input_get, which merges mouse and
// keyboard into one stream of key codes.
#pragma once
#include <cstdint>

struct hot_zone;

// Key codes of the whole library.
enum : int {
    key_none = 0,
    key_click = 1, // a completed left click
    key_backspace = 8,
    key_enter = 13,
    key_esc = 27,
    key_up = 200,
    key_pgup = 201,
    key_left = 203,
    key_right = 205,
    key_down = 208,
    key_pgdn = 209,
    key_alt_f1 = 232,
};

int mouse_init();
void mouse_show();
void mouse_hide();
int mouse_read(int16_t *column, int16_t *row);
void zone_add(const char *label, int first_column, int last_column, int first_row, int last_row);
hot_zone *zone_hit();
int input_get();
