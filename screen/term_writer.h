// The terminal writer: turns the 80 x 25 screen memory into the escape
// sequences that make a terminal show it. It keeps what the terminal shows and
// sends only the cells that differ; every byte of a cell becomes its code page
// 437 glyph (format/cp437.h), so nothing in screen memory reaches the terminal
// raw.
#pragma once
#include <cstdint>
#include <string>

namespace qs {

struct con_glyph;
struct term_caps;

// Starts over for a terminal with these capabilities: nothing is known to be
// on it, so the next draw repaints everything.
void term_writer_start(const term_caps &caps);
// The terminal's contents are no longer known (resize, resume): the next draw
// clears it and repaints everything.
void term_writer_forget();
// Appends to out what makes a terminal of width x height cells show screen
// (4000 bytes) where the placement puts it (screen/placement.h), with the
// cursor at screen (column, row) in the given shape (hidden when the shape
// says so). A terminal of 23 or 24 rows shows the screen's bottom rows; one
// narrower than 80 columns or shorter than 23 rows gets a notice naming the
// size needed instead, drawn once per size. When the screen moves (a resize,
// another placement) the terminal is cleared and drawn anew; a guest's host
// cells are drawn around it.
void term_writer_draw(const uint8_t *screen, int cursor_column, int cursor_row, int cursor_shape, int width, int height,
                      std::string &out);
// The same with the glyph plane beside screen (screen/console.h; nullptr:
// every glyph 0). A character two columns wide is drawn whole or, when a
// half of it is covered or shaded apart, as blanks; after a double-width or
// marked character the cursor is moved explicitly. A terminal without UTF-8
// shows '?' for each column of a character beyond ASCII.
void term_writer_draw(const uint8_t *screen, const con_glyph *glyphs, int cursor_column, int cursor_row,
                      int cursor_shape, int width, int height, std::string &out);

// The colour a VGA shows for PC colour color (0 to 15; higher bits are
// ignored) as 0xRRGGBB.
uint32_t term_pc_rgb(int color);
// The glyph for c as bytes for the terminal: its UTF-8 encoding, or in a
// terminal without UTF-8 an ASCII look-alike or, with *line_drawing set, a
// character of the terminal's line-drawing set. Returns the byte count.
int term_glyph(uint8_t c, bool utf8, char *bytes, bool *line_drawing);
// True when cursor_shape hides the cursor (0x2000 bit, or first line below
// the last).
bool term_cursor_hidden(int cursor_shape);
// True when cursor_shape asks for a block rather than an underline (it covers
// four scan lines or more); terminals that can set their cursor style get one.
bool term_cursor_block(int cursor_shape);

// ---- Guest mode: a host program's own cells under screen memory ----

// A host cell's colours and attributes (the public qs_cell's values).
enum term_color_kind : uint8_t { term_color_default, term_color_16, term_color_256, term_color_rgb };
constexpr uint8_t term_bold = 1, term_underline = 2, term_reverse = 4;

// The stand-in attribute of a host cell that would stand in as light grey on
// black (7): that is the shadow's attribute, and a host cell in it would look
// shaded already, so the shadow over it (in the terminal's default colours, a
// light theme, dim or italic) would never be sent. The blink bit keeps it apart.
constexpr uint8_t term_host_grey = 0x87;

// A cell as the host shows it, with the code page 437 cell that stands for it
// in screen memory.
struct term_host_cell {
    uint32_t code_point = ' ';
    uint8_t width = 1; // 2: double width, the next cell (width 0) is its right half
    uint8_t foreground_kind = term_color_default, background_kind = term_color_default;
    uint8_t attributes = 0;                              // term_bold | term_underline | term_reverse
    uint32_t foreground = 0, background = 0;             // palette index, or 0xRRGGBB
    uint8_t character = ' ', attribute = term_host_grey; // screen memory's stand-in
};

// The terminal shows the host's cells (width x height, row by row, at its top
// left); cells is kept, not copied, until term_writer_start. Nothing is cleared
// and nothing is sent until a draw: the writer takes the host's cells as what
// the terminal shows. Wherever screen memory then holds a cell's stand-in, or
// its character in attribute 7 (a window's shadow), the host's own glyph is
// drawn, in light grey on black under the shadow; a double-width character of
// which only one half is left so is drawn as blanks.
void term_writer_host(const term_host_cell *cells, int width, int height);
// Appends what gives a terminal of width x height its host cells back: only
// the cells that differ when the writer knows what the terminal shows, every
// host cell after a clear when it does not (a notice, a resize, a resume).
void term_writer_host_restore(int width, int height, std::string &out);

} // namespace qs
