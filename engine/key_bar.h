// The key bar on the screen's last row: the keys of the help display with
// what each one does, drawn from one table that also gives the hot zones over
// them and the key a click on each zone stands for.
#pragma once

namespace qs {

// Fills the row with the bar's colour and draws every key: its name in the
// key colour, its description in the description colour.
void key_bar_draw();
// Adds a hot zone over each key's name and description; false when a zone
// could not be had (the others are added).
bool key_bar_add_zones();
// The key code that a click on the zone labelled label stands for, or
// input_none when no key of the bar has that label.
int key_bar_key(const char *label);

} // namespace qs
