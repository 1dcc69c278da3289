// The headless backend of the console service: no terminal. Keys and mouse
// states come from one script, delays advance a virtual clock, bells and tones
// are counted. Tests drive whole programs through it; a program started
// without a terminal gets it too and never waits. console.h includes this
// header, so the scripting calls come with the console.
#pragma once
#include <cstddef>

namespace qs {

struct con_backend;
// The backend object (screen/console_backend.h); only the console uses it.
extern const con_backend con_headless_backend;

// Input is one queue in the order scripted. A key read takes the next key; a
// mouse read (0x33, AX = 3) first applies the next event if it is a mouse
// state. With the queue empty, a key read gives Esc (27), and a poll of key
// waiting answers true after 100 empty polls in a row, so no loop waits forever.
void con_script_key(int code);          // an ASCII key
void con_script_extended(int scan);     // reads as 0, then scan
void con_script_text(const char *text); // each byte an ASCII key
// A character code page 437 lacks, as a terminal in UTF-8 delivers it while
// the program asks for characters (con_want_chars): 0, con_char_scan, and
// con_typed_char gives c (scripted whether or not the program asks).
void con_script_char(char32_t c);
void con_script_mouse(int button_bits, int x_pixels, int y_pixels);
// The device hangs up here: once the program looks for input with the
// events before it used up, the backend reports the failure (console.h,
// con_failed), and it stays so until headless is started again. The events
// after it are never read.
void con_script_hang_up();
// The backend runs out of memory here: the first look for input that
// reaches it throws std::bad_alloc, as a terminal backend's buffers can.
void con_script_no_memory();
// Button count the mouse reset reports (0: no mouse, the start value).
void con_headless_mouse_buttons(int count);
// The size the headless device reports (80 x 25 at start).
void con_headless_size(int width, int height);
bool con_headless_pointer_shown();
int con_headless_bell_count();
int con_headless_tone_count();
int con_headless_repaint_count();   // times the screen was asked for anew (con_repaint)
unsigned long con_headless_clock(); // virtual milliseconds passed in delays
std::size_t con_headless_pending(); // scripted events not yet consumed

} // namespace qs
