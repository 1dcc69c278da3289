// Test helper: keys for the help display through the headless console's
// script, each one arriving alone. The display reads every key waiting and
// keeps the last; an idle mouse state before each key ends the run of keys
// waiting, so that the display reads this one by itself.
#pragma once

#include "screen/console.h"

inline void key(int code)
{
    qs::con_script_mouse(0, 0, 0);
    qs::con_script_key(code);
}

inline void extended(int scan)
{
    qs::con_script_mouse(0, 0, 0);
    qs::con_script_extended(scan);
}
