// The guest backend of the console service, for a host program that owns the
// terminal and its screen (a curses program, or one that draws its own cells):
// the host's cells go into screen memory, so help opens over them; nothing is
// cleared and no screen is switched; on the way out the host's cells and the
// terminal modes the host declared are put back exactly.
#pragma once
#include <cstdint>
#include <vector>

#include "screen/term_writer.h"

namespace qs {

struct con_backend;
// The backend object (screen/console_backend.h); only the console uses it.
// Its start fails as term_backend's does, changing nothing.
extern const con_backend guest_backend;

// Terminal modes a host declares (the public QS_MODE_ values): put back on
// the way out, since a terminal cannot be asked for them.
constexpr unsigned guest_mouse = 1;            // ESC [ ? 1000 h: button reports
constexpr unsigned guest_mouse_drag = 2;       // ESC [ ? 1002 h
constexpr unsigned guest_mouse_motion = 4;     // ESC [ ? 1003 h
constexpr unsigned guest_mouse_sgr = 8;        // ESC [ ? 1006 h: reports in the SGR form
constexpr unsigned guest_app_cursor = 16;      // ESC [ ? 1 h: cursor keys as ESC O A
constexpr unsigned guest_bracketed_paste = 32; // ESC [ ? 2004 h
constexpr unsigned guest_kitty_keys = 64;      // the kitty keyboard protocol (Esc as ESC [ 27 u)
constexpr unsigned guest_cursor_hidden = 128;  // the host hides the cursor

// The host's screen for the next start of guest_backend: cells, width x
// height row by row (their stand-ins are worked out here); the host's cursor,
// 1-based (0: left where the help display leaves it); the modes it uses.
// Returns false when there is no memory for them: the host before is kept.
bool guest_set_host(const term_host_cell *cells, int width, int height, int cursor_column, int cursor_row,
                    unsigned modes);
// Screen memory as the host's cells make it (80 x 25 cells, stand-ins of cells
// beyond the host's screen blank in term_host_grey).
void guest_load_screen(uint8_t *screen);
// Pure: sets cell's character and attribute to the code page 437 cell that
// stands for it (the same character where code page 437 has it, else '?'; the
// nearest of the 16 colours; bold brightens; reverse swaps; a double-width
// character's right half is a blank; term_host_grey where that makes 7).
void guest_stand_in(term_host_cell *cell);
#if defined(QS_TESTING)
// Forgets the host's screen (the module's reset; tests' build only).
void guest_reset();
#endif

} // namespace qs
