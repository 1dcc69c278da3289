// Hot zones: labelled strips of the screen that a left click can hit, and the
// last click. The mouse records clicks here; the help display adds the zones
// of its page and asks which one was hit; opening a window while the mouse is
// in use empties the list.
#pragma once
#include <cstdint>

#include "format/markup.h"

namespace qs {

struct hot_zone {
    char label[markup_shown_text_max + 1]; // room for a link's shown text and its zero
    int16_t first_column;
    int16_t first_row;
    int16_t last_column;
    int16_t last_row;
    hot_zone *next; // the zone added before this one
};

// Pushes a zone on the list and forgets the last click; a label longer than
// a link's shown text may be (markup_shown_text_max) keeps its first
// characters. Inside the top window, columns count from 0 at the first cell
// inside the frame and rows from 0 at the top frame line; elsewhere they are
// screen cells. false when no record can be had: the list and the last click
// are left as they were.
bool zone_add(const char *label, int first_column, int last_column, int first_row, int last_row);
// Frees every zone and forgets the last click.
void zone_clear();
// Keeps a click on screen cell (column, row), counted as the zones are: kept
// relative to the top window when it lies on the window or its shadow. With
// no zone in the list the click is dropped.
void zone_record_click(int column, int row);
// The zone hit by the last click kept (the one added last among overlapping
// zones; only a zone's first row counts), or nullptr.
hot_zone *zone_hit();

} // namespace qs
