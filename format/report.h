// Whether the build's fatal messages ("Error Writing File: ...", "Unable to
// Allocate Table Space", ...) are printed by the calling thread. They go to
// standard output, except on a thread that muted them: a compile pass run
// ahead of the check pass reports nothing, since a failed run ahead is done
// again in order, and that run prints them.
#pragma once

namespace qs {

bool report_muted();
// For the calling thread only.
void report_mute(bool muted);

} // namespace qs
