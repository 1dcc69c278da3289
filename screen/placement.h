// Where the 80 x 25 screen stands on a terminal of another size: centred (the
// start value), at the bottom, at the top left, or at a cell a host chose.
// The writer draws there, the terminal maps clicks back, and a guest lays the
// host's cells under it; the choice holds for the whole program.
#pragma once

namespace qs {

enum class place_kind { centred, bottom, top_left, at };

// column and row (0-based: the terminal cell of the screen's top left) count
// only for place_kind::at.
void place_set(place_kind kind, int column, int row);
// Terminal cell (c + *dx, r + *dy) shows screen cell (c, r) on a terminal of
// width x height cells. On 23 or 24 rows the screen's top rows lie above the
// terminal (*dy is -2 or -1), whatever the choice; a cell chosen is clamped
// so that the help window and the key bar stay on the terminal.
void place_origin(int width, int height, int *dx, int *dy);

} // namespace qs
