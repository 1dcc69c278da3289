/*
 * Keeps a lock-free mute flag per thread; a new thread starts unmuted.
 */
#include "format/report.h"

namespace qs {

static thread_local bool muted_here = false;

bool report_muted() { return muted_here; }

void report_mute(bool muted) { muted_here = muted; }

} // namespace qs
