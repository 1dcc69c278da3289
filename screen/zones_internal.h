// What tests and the window demo read of the hot-zone list: its head and the
// last click kept.
#pragma once

#include "screen/zones.h"

namespace qs {

struct zone_click {
    int column; // (0, 0) when no click was kept since the last zone_add
    int row;
};

// The most recently added zone, or nullptr.
hot_zone *zone_first();
zone_click zone_last_click();

} // namespace qs
