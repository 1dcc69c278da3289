// The key codes of the whole library: what input_get returns and what the
// help display acts on. Named input_* so that none clashes with the key_*
// macros of a terminal library's headers.
#pragma once

namespace qs {

enum : int {
    input_none = 0,
    input_click = 1,   // a completed left click
    input_woken = 256, // no key: the console's wake descriptor has input (input_wait)
    input_ctrl_f = 6,
    input_backspace = 8,
    input_tab = 9,
    input_enter = 13,
    input_esc = 27,
    input_space = 32,
    input_ctrl_l = 12,
    input_shift_tab = 143, // an extended key: its scan code + 128
    input_f1 = 187,
    input_f3 = 189,
    input_home = 199,
    input_up = 200,
    input_pgup = 201,
    input_left = 203,
    input_right = 205,
    input_end = 207,
    input_down = 208,
    input_pgdn = 209,
    input_shift_f3 = 214,
    input_alt_f1 = 232,
    // A character code page 437 lacks, typed while the console is asked for
    // characters (con_want_chars): con_typed_char() gives it.
    input_char = 254,
};

} // namespace qs
