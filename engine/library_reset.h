// One reset for tests: the whole help library back at its start values. It is
// in the tests' build of the library only (QS_TESTING), never in what ships.
#pragma once

namespace qs {

// The headless console restarted (con_start_headless); no window, hot zone,
// open help file, topic index, link or page table; the mouse not in use, its
// pointer hidden; status lines on row 25; default colours and beep; nothing
// a host asked for through quillscope.h; no allocation made to fail. Records still held are freed.
void library_reset();

// The public interface's own part (the mouse and cursor shape a host asked
// for); library_reset calls it.
void host_interface_reset();

} // namespace qs
