// The terminal backend of the console service: draws the screen memory on
// /dev/tty with ANSI escape sequences, decodes keys and mouse reports, and
// restores the terminal on every way out. Only console.cpp calls it.
#pragma once
#include <cstdint>

namespace qs {

// Takes the terminal: false (and nothing changed) when standard input is not a
// terminal or /dev/tty cannot be opened.
bool term_open();
// Restores the terminal as it was found. Safe to call more than once.
void term_close();
// Shows screen memory (4000 bytes) with the cursor at screen (column, row),
// 1-based, in the given shape (0x1900 or a first line above the last: hidden).
// Sends only what differs from what the terminal shows.
void term_draw(const uint8_t *screen, int cursor_column, int cursor_row, int cursor_shape);
// True when a key byte can be read at once; otherwise waits up to timeout_ms
// for input (mouse reports and resizes are handled meanwhile).
bool term_key_waiting(int timeout_ms);
// The next key byte, waiting for one: 0 then the scan code for extended keys.
int term_read_key();
void term_delay(unsigned milliseconds);
void term_bell();
void term_tone_on(unsigned hertz);
void term_tone_off();
// 3 colour, 7 monochrome.
int term_video_mode();
// Mouse driver: button count (0 when the terminal reports no mouse).
int term_mouse_reset();
void term_mouse_pointer(bool shown);
// Next queued button state (or the current one) with its position in pixels.
int term_mouse_read(uint16_t *x_pixels, uint16_t *y_pixels);

} // namespace qs
