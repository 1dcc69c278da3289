// Hot zones: a list, newest first, and the last click kept. Zones are records
// from the allocation seam; nothing else is kept.
#include "screen/zones.h"

#include <cstring>

#include "format/alloc.h"
#include "screen/console.h"
#include "screen/label.h"
#include "screen/window.h"
#include "screen/zones_internal.h"

namespace qs {

namespace {

struct zones_state {
    hot_zone *first = nullptr; // the most recently added zone
    // The last click kept; it belongs to the list as it stands, so adding a
    // zone or emptying the list forgets it.
    int16_t click_column = 0;
    int16_t click_row = 0;
};

zones_state zones;

constexpr int label_room = sizeof(hot_zone::label) - 1;

} // namespace

bool zone_add(const char *label, int first_column, int last_column, int first_row, int last_row)
{
    auto *zone = static_cast<hot_zone *>(alloc_get(sizeof(hot_zone)));
    if (!zone)
        return false;
    std::memset(zone->label, 0, sizeof zone->label);
    if (label)
        std::strncpy(zone->label, label, label_room);
    zone->first_column = static_cast<int16_t>(first_column);
    zone->first_row = static_cast<int16_t>(first_row);
    zone->last_column = static_cast<int16_t>(last_column);
    zone->last_row = static_cast<int16_t>(last_row);
    zone->next = zones.first;
    zones.first = zone;
    zones.click_column = 0;
    zones.click_row = 0;
    return true;
}

void zone_clear()
{
    while (zones.first) {
        hot_zone *next = zones.first->next;
        alloc_free(zones.first);
        zones.first = next;
    }
    zones = zones_state();
}

// A click on the top window's shadow counts as inside the window.
void zone_record_click(int column, int row)
{
    if (!zones.first)
        return;
    const popup_window *w = win_top();
    if (w && w->left <= column && column <= w->outer_right && w->top <= row && row <= w->outer_bottom) {
        column = column - w->left - 1;
        row = row - w->top;
    }
    zones.click_column = static_cast<int16_t>(column);
    zones.click_row = static_cast<int16_t>(row);
}

hot_zone *zone_hit()
{
    for (hot_zone *zone = zones.first; zone; zone = zone->next)
        if (zone->first_column <= zones.click_column && zones.click_column <= zone->last_column &&
            zone->first_row == zones.click_row)
            return zone;
    return nullptr;
}

hot_zone *zone_first() { return zones.first; }

zone_click zone_last_click() { return {zones.click_column, zones.click_row}; }

} // namespace qs
