// One reset for tests, calling the reset of every module that keeps state.
#include "engine/library_reset.h"

#include "engine/help.h"
#include "engine/page_internal.h"
#include "engine/reader_internal.h"
#include "engine/settings_internal.h"
#include "format/alloc.h"
#include "screen/console.h"
#include "screen/guest.h"
#include "screen/label_internal.h"
#include "screen/mouse_internal.h"
#include "screen/placement.h"
#include "screen/window_internal.h"
#include "screen/zones.h"

namespace qs {

void library_reset()
{
    alloc_fail_after(-1);
    con_start_headless();
    guest_reset();
    place_set(place_kind::centred, 0, 0);
    win_reset();
    zone_clear();
    mouse_reset();
    label_reset();
    // Closes the file and drops help_hook; the index and the links go with
    // it, and again below with the rest of their modules' state.
    help_close();
    reader_reset();
    page_reset();
    help_reset_settings();
    host_interface_reset();
}

} // namespace qs
