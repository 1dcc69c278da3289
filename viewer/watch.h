// qsview --watch: a help source shown, and compiled and shown again each time
// it is saved, on the same topic and page, until the user leaves; or a help
// file shown again each time it is written (by qsmake in a build, say).
#pragma once
#include "engine/help.h"

namespace qs {

// Follows the source at path from its directory (inotify: a file of its name
// closed after writing, or moved into place, so that editors that save by
// renaming a new file over the old one are followed too) and shows topic in
// the help display. A save with faults keeps the last good help on screen
// with its first fault in a message box until the next save; a first version
// with faults has its faults listed on standard output, and the next save is
// waited for. A path that holds something other than a source (and is not
// empty) is followed as a help file: each version is read into memory, and
// one that does not open keeps the last good one on screen with "Error
// Reading Header" (or "Unable to Open File: PATH") in the box. beep sounds
// for refused keys. Returns the exit status: 0 when the user left, 1 when
// the directory cannot be watched, the first help cannot be opened, or the
// display ended on a fault it cannot go on after.
int watch_run(const char *path, const char *topic, beep_callback beep);

} // namespace qs
