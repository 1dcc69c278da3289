// The console service: 80 x 25 screen memory laid out like PC text memory, a
// text window with its cursor and attribute, keys, delay, tone, and interrupt
// requests (cursor shape, mouse driver). Everything above it is portable; a
// backend chosen when it starts sits behind it: the terminal (/dev/tty) or
// headless (tests, no tty), whose scripting calls come with this header.
#pragma once
#include <cstdint>

#include "screen/headless.h"

namespace qs {

constexpr int con_columns = 80;
constexpr int con_rows = 25;
constexpr int con_screen_bytes = con_columns * con_rows * 2;
// The shortest terminal that can show the screen: the help display leaves
// the screen's first two rows empty, so a terminal of 24 rows shows rows 2
// to 25, one of 23 rows shows rows 3 to 25.
constexpr int con_min_rows = con_rows - 2;

// ---- Starting and ending ----
// The first console call starts the service by itself: the terminal backend when
// standard input is a terminal (or term_set_tty_without_stdin allows one that
// is not, screen/terminal.h) and /dev/tty can be opened, headless otherwise.
// con_start() does the same explicitly; true when the terminal backend runs.
bool con_start();
// Starts (or restarts) the headless backend with every piece of console state
// back at its start values: blank screen in attribute 7, whole-screen window,
// cursor (1, 1), empty script, clock 0. For tests and programs with no terminal.
void con_start_headless();
bool con_is_terminal();
// Takes the terminal for a program that gave it back with con_end (or never
// had it): the terminal backend starts again when standard input is a
// terminal, keeping screen memory, window, cursor and attribute as they are.
// True when the console can show something: the terminal backend runs, or
// the program chose headless with con_start_headless (tests), which it keeps.
bool con_take();
// con_take for a host program that keeps its own screen (screen/guest.h):
// the terminal is taken as the host's guest, screen memory gets the host's
// cells that guest_set_host stored, and con_end puts the host's cells and
// modes back. True as con_take; false, changing nothing, when the terminal
// cannot be had.
bool con_take_guest();
// The size of the device in cells now: the terminal's, or 80 x 25 headless
// (tests can set it). Help needs at least con_columns x con_rows.
void con_size(int *width, int *height);
// The size of the device con_take or con_take_guest would take, without
// taking anything: con_size while a device is taken or headless was chosen,
// else the terminal's, or 80 x 25 when there is none.
void con_size_to_take(int *width, int *height);
// Leaves the terminal exactly as it was found (modes, cursor, mouse reporting,
// normal screen). Safe to call more than once; also runs at exit and on fatal
// signals. After it, the console keeps working headless.
void con_end();
// Why the device stopped serving the program since it was last taken:
// none while it serves. After a failure, key reads give Esc at once,
// no key is waiting, waits return at once (no loop polls a dead
// device), nothing is drawn; con_take, con_take_guest and con_start
// clear it.
// hung_up: the terminal hung up (a read, a poll or a write said so).
// no_memory: the backend could not get memory; the terminal stays taken
// until con_end, which gives it back even then.
enum class con_failure { none, hung_up, no_memory };
con_failure con_failed();
// For a program whose terminal hung up: gives the terminal back as con_end
// does, then ends the program as SIGHUP's default action does, even when
// the program ignores, catches or blocks SIGHUP.
[[noreturn]] void con_end_hung_up();

// ---- Screen memory ----
// 4000 bytes: cell (column, row) is at byte ((row - 1) * 80 + column - 1) * 2,
// character then attribute (background * 16 + foreground, blink in bit 7).
// Writes into it directly are shown the next time the program waits.
uint8_t *con_screen_memory();
// 3 for colour, 7 for monochrome (a terminal without colours).
int con_video_mode();

// ---- Characters a byte cannot hold ----
// Beside screen memory lies a plane of 80 x 25 glyphs, one per cell, in the
// same order: 0 in base means the cell's byte is its glyph (every code page
// 437 screen); otherwise the cell shows base with up to two zero-width
// characters (combining marks) drawn on it, and its byte is a stand-in (the
// code page 437 byte of base, or '?'). A character two columns wide fills
// two cells: its left one holds it, the right one holds con_right_half.
// Every write of a byte through the console or the window library sets the
// cell's glyph to 0; the window library saves and restores the glyphs of
// what a window covers with its cells.
struct con_glyph {
    char32_t base;
    char32_t marks[2]; // 0 where there is none
};
constexpr char32_t con_right_half = 0x110000;
// A blank left at the end of a row by a wide character that went on in the
// next row (con_put_char): no column of the text drawn.
constexpr char32_t con_wrap_pad = 0x110001;
con_glyph *con_glyph_plane();
// Stores base (with its mark_count marks; more than two are dropped) at the
// cursor in the current attribute and moves the cursor past its columns
// (unicode_columns: 2 for a wide character), as con_put_glyph does. A wide
// character that would be cut by the window's right side is not: the
// remaining cell is blanked and the character goes to the next row.
void con_put_char(char32_t base, const char32_t *marks, int mark_count);
// The glyphs of a rectangle, as con_save_rect and con_restore_rect do the
// cells: count_glyphs gives how many of its glyphs are not 0 (a window
// keeps a copy only then); con_restore_glyphs with a null buffer sets them
// all to 0.
int con_count_glyphs(int left, int top, int right, int bottom);
void con_save_glyphs(int left, int top, int right, int bottom, con_glyph *buffer);
void con_restore_glyphs(int left, int top, int right, int bottom, const con_glyph *buffer);

// ---- Text window, cursor and output ----
// Screen coordinates, 1-based; the cursor moves to (1, 1) of the new window.
// A window that does not fit the screen is ignored.
void con_window(int left, int top, int right, int bottom);
void con_get_window(int *left, int *top, int *right, int *bottom);
// Window-relative, 1-based. A position outside the window is ignored.
void con_goto(int column, int row);
int con_column();
int con_row();
// Output at the cursor in the current attribute. After the window's rightmost
// column the cursor goes to column 1 of the next row; "\r" goes to column 1,
// "\n" one row down in the same column; below the bottom row the window
// scrolls up one row, the new row blank in the current attribute. Character 7
// sounds the bell and moves nothing. Every other byte is stored as a character.
void con_put(int character);
void con_write(const char *text);
// Like con_put, but every byte, 7, "\r" and "\n" included, is stored as a
// character: for text from files, whose control bytes are shown, not obeyed.
void con_put_glyph(int character);
void con_write_glyphs(const char *text);
int con_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Foreground := color & 15, blink := bit 7 of color.
void con_text_color(int color);
// Background := color & 7; foreground and blink kept.
void con_text_background(int color);
void con_set_attr(int attribute);
int con_attr();
// Every cell of the window blank in the current attribute; cursor to (1, 1).
void con_clear();
// Screen coordinates; buffer of 2-byte cells, row by row. Cells outside the
// screen are skipped (not read, not written, and take no room in the buffer).
// A restored cell's glyph is 0 (con_restore_glyphs puts glyphs back).
void con_save_rect(int left, int top, int right, int bottom, uint8_t *buffer);
void con_restore_rect(int left, int top, int right, int bottom, const uint8_t *buffer);
// Draws what changed (the terminal backend draws only when the program waits).
void con_flush();
// Draws the whole screen anew, as if the terminal showed nothing of it (after
// another program wrote over it).
void con_repaint();

// ---- Keys, time, sound ----
// Waits for a key; no echo. A key with an extended code gives 0, then its scan
// code on the next read (Up 0x48, PgUp 0x49, Left 0x4B, Right 0x4D, Down 0x50,
// PgDn 0x51, Alt-F1 0x68).
int con_read_key();
// Characters code page 437 lacks: while a program asks for them (off at
// start), a character typed that has no code page 437 byte reads as the
// extended key con_char_scan (0, then con_char_scan), and con_typed_char()
// then gives it; otherwise such a character is dropped, as it always was.
constexpr int con_char_scan = 0x7E;
void con_want_chars(bool on);
bool con_wants_chars();
// For backends: queues c for con_typed_char (at most 256 wait; more are dropped).
void con_queue_char(char32_t c);
// The character of the last con_char_scan key read, or 0 when none waits.
char32_t con_typed_char();
// True when a key can be read at once. When nothing is there it waits a few
// milliseconds for input instead of returning at once, so polling loops idle;
// the first poll after a key was read answers at once, so emptying the
// keyboard after a key costs no wait.
bool con_key_waiting();
// True when a key can be read at once; never waits (headless: counts as a
// poll of key waiting).
bool con_key_ready();
// Shows the screen, then sleeps until a key can be read, or (with mouse set)
// a mouse button change waits to be read, or the console has something to do
// (the end of a lone Esc's wait, turning mouse reporting off, a resize, a
// resume). Returns at once when a key is already there; it may return with
// nothing to read, so callers look, then wait again. Headless returns at once.
// With wake set it also returns when the wake descriptor has input.
void con_wait_input(bool mouse, bool wake = false);
// A descriptor besides the terminal that a program waits on (a viewer that
// follows a changing file): con_wait_input(mouse, true) also returns when it
// has input, which the console never reads. -1 (the start value): none.
void con_set_wake(int descriptor);
// True when the wake descriptor has input now; never waits.
bool con_wake_ready();
void con_delay(unsigned milliseconds);
void con_tone_on(unsigned hertz);
void con_tone_off();

// ---- Interrupt requests ----
// 0x10 function 01h (AX = 0x0100): cursor shape in CX, high byte first scan
// line, low byte last; 0x1900 hides the cursor.
// 0x33: the mouse driver. AX = 0 reset (AX = 0xFFFF and BX = button count when
// a mouse is there, both 0 otherwise), 1 show pointer, 2 hide pointer, 3 read
// (BX buttons: bit 0 left, bit 1 right, bit 2 middle; CX, DX position in
// pixels, 8 to a cell). Button changes are queued, so successive reads see a
// press and then its release even when both arrived at once.
struct con_registers {
    uint16_t ax, bx, cx, dx;
};
void con_interrupt(int number, con_registers *registers);
// The cursor shape last set through interrupt 0x10 (0x0607 at start).
int con_cursor_shape();

} // namespace qs
