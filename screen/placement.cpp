/*
 * Stores one placement choice as given and fits it to the terminal's size at each place_origin
 * call, so after a resize the same choice yields a new origin without another place_set.
 */
#include "screen/placement.h"

#include <algorithm>

#include "screen/console.h"

namespace qs {

namespace {

struct placement_state {
    place_kind kind = place_kind::centred;
    int column = 0, row = 0;
};

placement_state placement;

// The help display leaves the screen's first two rows empty: they may lie
// above the terminal.
constexpr int empty_top_rows = con_rows - con_min_rows;

} // namespace

void place_set(place_kind kind, int column, int row)
{
    placement.kind = kind;
    placement.column = column;
    placement.row = row;
}

void place_origin(int width, int height, int *dx, int *dy)
{
    int spare_columns = std::max(width - con_columns, 0);
    int spare_rows = height - con_rows; // negative on 23 or 24 rows
    switch (placement.kind) {
    // Only spare rows are halved: -1 / 2 is 0, which would leave the bottom row off a 24-row
    // terminal.
    case place_kind::centred:
        *dx = spare_columns / 2;
        *dy = spare_rows >= 0 ? spare_rows / 2 : spare_rows;
        return;
    case place_kind::bottom:
        *dx = spare_columns / 2;
        *dy = spare_rows;
        return;
    case place_kind::top_left:
        *dx = 0;
        *dy = std::min(spare_rows, 0);
        return;
    // On 100 x 30 the spares are 20 and 5, so a chosen cell of 30, -3 becomes 20, -2.
    case place_kind::at:
        *dx = std::clamp(placement.column, 0, spare_columns);
        *dy = spare_rows >= 0 ? std::clamp(placement.row, -empty_top_rows, spare_rows) : spare_rows;
        return;
    }
    *dx = *dy = 0;
}

} // namespace qs
