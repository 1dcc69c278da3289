// The full screen's way out, after help_close: the terminal given back as it
// was found, and the viewer's exit status.
#pragma once
#include "engine/result.h"

namespace qs {

// Drops the keys typed while help was closing (they do not reach the shell),
// blanks the screen, gives the terminal back and ends as SIGHUP ends a
// program when it hung up. The two faults the display cannot go on after
// print their message on the terminal given back and give 1; else 0.
int viewer_end_screen(help_result shown);

} // namespace qs
