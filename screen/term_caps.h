// What the terminal can do: UTF-8 or not, how many colours, a mouse, an
// alternate screen, a settable cursor style. Worked out once at start from the
// terminal's name, the locale variables and the compiled terminfo entry, with
// no curses library.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qs {

struct term_caps {
    bool usable = true;        // false for "dumb" or no TERM: no cursor addressing
    bool utf8 = false;         // locale's character set is UTF-8
    int colors = 8;            // 0 none, 8 (bright through bold), 16 (bright as 90-97)
    bool mouse = false;        // xterm mouse reports
    bool alt_screen = false;   // ESC [ ?1049 h/l
    bool cursor_style = false; // ESC [ n SP q
};

// The environment as far as capabilities go; null pointers are unset variables.
struct term_environment {
    const char *term = nullptr;
    const char *lc_all = nullptr;
    const char *lc_ctype = nullptr;
    const char *lang = nullptr;
    const char *colorterm = nullptr;
    const char *no_color = nullptr;
};

// Pure: capabilities from the environment and a compiled terminfo entry
// (terminfo null or unreadable: guessed from the terminal's name alone).
term_caps term_caps_from(const term_environment &environment, const uint8_t *terminfo, size_t terminfo_size);
// Reads the process environment and the terminfo entry of $TERM from the usual
// directories, then term_caps_from.
term_caps term_caps_detect();

} // namespace qs
