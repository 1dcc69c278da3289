// The terminal writer: screen memory to escape sequences, sending only what
// differs from what the terminal shows.
#include "screen/term_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "format/cp437.h"
#include "format/unicode_width.h"
#include "format/utf8.h"
#include "screen/console.h"
#include "screen/placement.h"
#include "screen/term_caps.h"

namespace qs {

namespace {

// A cell as the writer remembers it: character in the low byte, attribute in
// the next; unknown_cell matches no cell, so it is always sent.
constexpr uint32_t unknown_cell = 0x10000;
// Guest mode: the cell shows the host's own glyph (host_glyph), in light grey
// on black (host_shaded), or as a blank since the other half of its double-width
// character does not show (host_cut).
constexpr uint32_t host_glyph = 0x20000, host_shaded = 0x40000, host_cut = 0x80000;

// How an attribute looks in SGR terms; compared to send only what changes.
struct look {
    int foreground = 0; // SGR colour number, 0 for none; a host's 256 + index or rgb_color | 0xRRGGBB
    int background = 0;
    bool bold = false, underline = false, reverse = false, blink = false;
};

struct writer_state {
    term_caps caps;
    uint32_t shown[con_columns * con_rows];
    bool contents_known = false;
    int column = 0, row = 0; // terminal cursor, 0 when not known
    bool look_known = false;
    look current;
    bool line_drawing = false; // the line-drawing set is selected as G0
    int cursor_visible = -1;   // -1 not known
    bool block_cursor = false; // a block cursor style was sent
    int notice_width = 0, notice_height = 0;
    int dx = 0, dy = 0;                   // terminal cell (c + dx, r + dy) shows screen cell (c, r)
    const term_host_cell *host = nullptr; // guest mode: the host's cells
    int host_width = 0, host_height = 0;
    const con_glyph *glyphs = nullptr; // the glyph plane of the draw under way, or none
    // The glyph each cell shows (as glyph_shown gives it), beside shown.
    con_glyph shown_glyphs[con_columns * con_rows];
};

// A glyph plane cell that shows a blank: the half of a double-width
// character whose other half is gone (covered by a window, or shaded
// apart from it by a shadow).
constexpr char32_t cut_half = con_right_half + 1;

constexpr int rgb_color = 0x1000000;

writer_state writer;

// ASCII look-alikes for terminals without UTF-8: 0 to 31 and 127 ...
const char low_ascii[33] = " oo*****#o#oodd*><|!PS_|^v><L-^v";
// ... and 128 to 255; '\1' marks the frames and shades drawn from the
// terminal's line-drawing set (line_drawing_set, from 0xB0).
const char high_ascii[129] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>"
    "\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1"
    "\1\1\1\1\1\1\1\1\1\1\1#####"
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";
const char line_drawing_set[] =
    "aaaxuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl";

// PC colour order (blue first) to ANSI order (red first).
const int ansi_color[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The 16 PC colours as a VGA shows them.
const uint32_t pc_rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                             0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// Rough lightness of the eight PC colours, for monochrome terminals.
const int lightness[8] = {0, 1, 4, 5, 2, 3, 4, 7};

} // namespace

uint32_t term_pc_rgb(int color) { return pc_rgb[color & 15]; }

int term_glyph(uint8_t c, bool utf8, char *bytes, bool *line_drawing)
{
    *line_drawing = false;
    if (utf8)
        return utf8_encode(cp437_unicode(c), bytes);
    if (c < 32)
        bytes[0] = low_ascii[c];
    else if (c == 127)
        bytes[0] = '^';
    else if (c < 127)
        bytes[0] = static_cast<char>(c);
    else if (high_ascii[c - 128] == '\1') {
        bytes[0] = line_drawing_set[c - 0xB0];
        *line_drawing = true;
    } else
        bytes[0] = high_ascii[c - 128];
    return 1;
}

bool term_cursor_hidden(int cursor_shape)
{
    int first = (cursor_shape >> 8) & 0x1F, last = cursor_shape & 0x1F;
    return (cursor_shape & 0x2000) || first > last;
}

bool term_cursor_block(int cursor_shape)
{
    int first = (cursor_shape >> 8) & 0x1F, last = cursor_shape & 0x1F;
    return last - first >= 3;
}

void term_writer_start(const term_caps &caps)
{
    writer = writer_state();
    writer.caps = caps;
}

void term_writer_forget()
{
    writer.contents_known = false;
    writer.column = writer.row = 0;
    writer.look_known = false;
    writer.cursor_visible = -1;
    writer.notice_width = writer.notice_height = 0;
}

// Colour terminals: PC colours in ANSI order; the bright bit as 90-97 where
// the terminal has 16 colours, else as bold; bit 7 is blink (as on a PC in its
// start-up mode), never a bright background.
// Monochrome: the lighter of foreground and background decides between plain
// and reverse video; blue on black underlines, as on a monochrome adapter;
// bright foregrounds are bold.
static look look_of(int attribute)
{
    look result;
    int foreground = attribute & 15, background = (attribute >> 4) & 7;
    result.blink = attribute & 0x80;
    if (writer.caps.colors == 0) {
        result.reverse = lightness[background] > lightness[foreground & 7] + (foreground & 8 ? 3 : 0);
        result.underline = (foreground & 7) == 1 && background == 0;
        result.bold = foreground & 8;
        return result;
    }
    bool bright = foreground & 8;
    if (bright && writer.caps.colors >= 16)
        result.foreground = 90 + ansi_color[foreground & 7];
    else
        result.foreground = 30 + ansi_color[foreground & 7];
    result.bold = bright && writer.caps.colors < 16;
    result.background = 40 + ansi_color[background];
    return result;
}

static void append_number(std::string &out, int n)
{
    char digits[12];
    std::snprintf(digits, sizeof digits, "%d", n);
    out += digits;
}

// Sends only the parts that changed; turning a flag off needs a reset (SGR 0)
// and then everything that stays on.
static void set_look(const look &wanted, std::string &out)
{
    const look &was = writer.current;
    bool reset = !writer.look_known || (was.bold && !wanted.bold) || (was.underline && !wanted.underline) ||
                 (was.reverse && !wanted.reverse) || (was.blink && !wanted.blink) ||
                 (was.foreground && !wanted.foreground) || (was.background && !wanted.background);
    std::string params;
    auto add = [&params](int n) {
        if (!params.empty())
            params += ';';
        append_number(params, n);
    };
    if (reset)
        params = "0";
    if (wanted.bold && (reset || !was.bold))
        add(1);
    if (wanted.underline && (reset || !was.underline))
        add(4);
    if (wanted.blink && (reset || !was.blink))
        add(5);
    if (wanted.reverse && (reset || !was.reverse))
        add(7);
    // A host's colours: 38;5;n or 38;2;r;g;b (48 for the background).
    auto add_color = [&add](int color, int extended) {
        if (color < 256)
            add(color);
        else if (color < rgb_color) {
            add(extended);
            add(5);
            add(color - 256);
        } else {
            add(extended);
            add(2);
            add((color >> 16) & 255);
            add((color >> 8) & 255);
            add(color & 255);
        }
    };
    if (wanted.foreground && (reset || was.foreground != wanted.foreground))
        add_color(wanted.foreground, 38);
    if (wanted.background && (reset || was.background != wanted.background))
        add_color(wanted.background, 48);
    if (!params.empty()) {
        out += "\x1b[";
        out += params;
        out += 'm';
    }
    writer.current = wanted;
    writer.look_known = true;
}

static void move_to(int column, int row, std::string &out)
{
    if (writer.column == column && writer.row == row)
        return;
    out += "\x1b[";
    if (row != 1 || column != 1) {
        append_number(out, row);
        if (column != 1) {
            out += ';';
            append_number(out, column);
        }
    }
    out += 'H';
    writer.column = column;
    writer.row = row;
}

static bool same_glyph(const con_glyph &a, const con_glyph &b)
{
    return a.base == b.base && a.marks[0] == b.marks[0] && a.marks[1] == b.marks[1];
}

static const con_glyph &plane_at(int i)
{
    static const con_glyph none = {};
    return writer.glyphs ? writer.glyphs[i] : none;
}

// ---- Guest mode: the host's cells ----

// The host's cell at (column, host_row) of its own screen.
static const term_host_cell &host_at(int column, int host_row)
{
    static const term_host_cell blank;
    if (column > writer.host_width || host_row < 1 || host_row > writer.host_height)
        return blank;
    return writer.host[(host_row - 1) * writer.host_width + column - 1];
}

// The host's cell under screen (column, row): the one at the terminal cell
// that shows it.
static const term_host_cell &host_cell(int column, int row) { return host_at(column + writer.dx, row + writer.dy); }

// Screen memory as the host's stand-ins make it.
static void host_screen(uint8_t *screen)
{
    for (int row = 1; row <= con_rows; ++row)
        for (int column = 1; column <= con_columns; ++column) {
            const term_host_cell &h = host_cell(column, row);
            int i = (row - 1) * con_columns + column - 1;
            screen[2 * i] = h.character;
            screen[2 * i + 1] = h.attribute;
        }
}

// host_glyph and host_shaded for one cell, the other half of its character
// aside; 0 where screen memory holds something else.
static uint32_t host_showing(const uint8_t *screen, int column, int row)
{
    const term_host_cell &h = host_cell(column, row);
    int i = (row - 1) * con_columns + column - 1;
    uint8_t attribute = screen[2 * i + 1];
    if (screen[2 * i] != h.character || (attribute != h.attribute && attribute != 7))
        return 0;
    return attribute == h.attribute ? host_glyph : host_glyph | host_shaded;
}

// What shown[] holds once the cell at (column, row) shows screen.
static uint32_t cell_key(const uint8_t *screen, int column, int row)
{
    int i = (row - 1) * con_columns + column - 1;
    uint32_t key = screen[2 * i] | (screen[2 * i + 1] << 8);
    if (!writer.host || plane_at(i).base != 0)
        return key;
    uint32_t showing = host_showing(screen, column, row);
    if (!showing)
        return key;
    // The halves of a double-width character show alike, or both are cut; a
    // half beyond the screen's last column is never covered.
    const term_host_cell &h = host_cell(column, row);
    int partner = h.width == 2 ? column + 1 : h.width == 0 ? column - 1 : column;
    if (partner != column && partner <= con_columns && (partner < 1 || host_showing(screen, partner, row) != showing))
        showing |= host_cut;
    return key | showing;
}

// SGR colour numbers for a host's colour: base 30 for a foreground, 40 for a
// background.
static int host_color(uint8_t kind, uint32_t value, int base)
{
    switch (kind) {
    case term_color_16:
        return (value & 8 ? base + 60 : base) + static_cast<int>(value & 7);
    case term_color_256:
        return 256 + static_cast<int>(value & 255);
    case term_color_rgb:
        return rgb_color | static_cast<int>(value & 0xFFFFFF);
    default:
        return 0;
    }
}

static look host_look(const term_host_cell &h)
{
    look result;
    result.foreground = host_color(h.foreground_kind, h.foreground, 30);
    result.background = host_color(h.background_kind, h.background, 40);
    result.bold = h.attributes & term_bold;
    result.underline = h.attributes & term_underline;
    result.reverse = h.attributes & term_reverse;
    return result;
}

// A code point the host's terminal shows as a character of its own.
static bool printable(uint32_t u)
{
    return u >= 0x20 && u != 0x7F && !(u >= 0x80 && u < 0xA0) && !(u >= 0xD800 && u < 0xE000) && u < 0x110000;
}

// ---- Characters from the glyph plane ----

// A double-width character at (column, row) whose right half stands beside
// it in the same attribute: it can be drawn whole.
static bool whole_wide(const uint8_t *screen, int column, int row)
{
    int i = (row - 1) * con_columns + column - 1;
    const con_glyph &g = plane_at(i);
    if (g.base == 0 || g.base >= con_right_half || column == con_columns || unicode_columns(g.base) != 2)
        return false;
    return plane_at(i + 1).base == con_right_half && screen[2 * i + 1] == screen[2 * i + 3];
}

// What the cell at (column, row) shows from the glyph plane: base 0 for its
// byte; a half of a double-width character without its other half as
// cut_half (a blank).
static con_glyph glyph_shown(const uint8_t *screen, int column, int row)
{
    const con_glyph &g = plane_at((row - 1) * con_columns + column - 1);
    if (g.base == 0)
        return g;
    if (g.base == con_wrap_pad)
        return con_glyph{cut_half, {0, 0}};
    bool whole = g.base == con_right_half       ? column > 1 && whole_wide(screen, column - 1, row)
                 : unicode_columns(g.base) == 2 ? whole_wide(screen, column, row)
                                                : true;
    return whole ? g : con_glyph{cut_half, {0, 0}};
}

// Appends the glyph's characters as the terminal gets them: UTF-8, or '?'
// for each column of a character beyond ASCII in a terminal without UTF-8.
// Returns the columns it takes. Nothing but printable characters is sent:
// what could be a control shows as '?', and a mark that is no zero-width
// character, or a bidirectional control, is left out.
static int put_glyph(const con_glyph &g, std::string &out)
{
    if (g.base == cut_half) {
        out += ' ';
        return 1;
    }
    int columns = unicode_columns(g.base) == 2 ? 2 : 1;
    bool ascii = g.base < 0x7F && g.base >= 0x20 && g.marks[0] == 0 && g.marks[1] == 0;
    if (!writer.caps.utf8 || !printable(g.base) || unicode_columns(g.base) == 0) {
        out.append(static_cast<std::size_t>(columns), ascii ? static_cast<char>(g.base) : '?');
        return columns;
    }
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(utf8_encode(g.base, bytes)));
    for (char32_t mark : g.marks)
        if (mark && printable(mark) && unicode_is_zero_width(mark) && !unicode_is_bidi_control(mark))
            out.append(bytes, static_cast<std::size_t>(utf8_encode(mark, bytes)));
    return columns;
}

static void select_line_drawing(bool line_drawing, std::string &out)
{
    if (line_drawing != writer.line_drawing) {
        out += line_drawing ? "\x1b(0" : "\x1b(B";
        writer.line_drawing = line_drawing;
    }
}

// Sends host cell h as key says (shaded, cut); returns the columns it took:
// 2 for a whole double-width character.
static int put_host(const term_host_cell &h, uint32_t key, std::string &out)
{
    set_look(key & host_shaded ? look_of(7) : host_look(h), out);
    char glyph[4] = {' '};
    int length = 1;
    bool line_drawing = false;
    bool cut = (key & host_cut) || h.width == 0;
    if (!cut && writer.caps.utf8 && printable(h.code_point))
        length = utf8_encode(h.code_point, glyph);
    else if (!cut)
        length = term_glyph(h.character, writer.caps.utf8, glyph, &line_drawing);
    select_line_drawing(line_drawing, out);
    out.append(glyph, static_cast<std::size_t>(length));
    return h.width == 2 && !cut && writer.caps.utf8 && printable(h.code_point) ? 2 : 1;
}

// Sends the cell at (column, row) as key says; returns the columns it took.
static int put_cell(const uint8_t *screen, uint32_t key, int column, int row, std::string &out)
{
    if (key & host_glyph)
        return put_host(host_cell(column, row), key, out);
    int i = (row - 1) * con_columns + column - 1;
    set_look(look_of(screen[2 * i + 1]), out);
    con_glyph g = glyph_shown(screen, column, row);
    if (g.base != 0) {
        select_line_drawing(false, out);
        return put_glyph(g, out);
    }
    char glyph[4];
    bool line_drawing;
    int length = term_glyph(screen[2 * i], writer.caps.utf8, glyph, &line_drawing);
    select_line_drawing(line_drawing, out);
    out.append(glyph, static_cast<std::size_t>(length));
    return 1;
}

// Moves on along a row to the next cell that differs: a short gap of cells
// that already show what they should is written over again when that takes
// fewer bytes than a cursor move (it needs their colours and character set to
// be the current ones).
static void skip_to(const uint8_t *screen, int column, int row, std::string &out)
{
    int terminal_column = column + writer.dx;
    int gap = terminal_column - writer.column;
    int terminal_row = row + writer.dy;
    if (writer.row == terminal_row && writer.column > 0 && gap > 0 && gap <= 4 && writer.look_known) {
        std::string cells;
        for (int c = writer.column - writer.dx; c < column; ++c) {
            int i = (row - 1) * con_columns + c - 1;
            if ((cell_key(screen, c, row) & host_glyph) || plane_at(i).base != 0) {
                cells.clear(); // a host's glyph, or one of the glyph plane, is not a byte
                break;
            }
            look l = look_of(screen[2 * i + 1]);
            const look &now = writer.current;
            char glyph[4];
            bool line_drawing;
            int length = term_glyph(screen[2 * i], writer.caps.utf8, glyph, &line_drawing);
            if (line_drawing != writer.line_drawing || l.foreground != now.foreground ||
                l.background != now.background || l.bold != now.bold || l.underline != now.underline ||
                l.reverse != now.reverse || l.blink != now.blink) {
                cells.clear();
                break;
            }
            cells.append(glyph, static_cast<std::size_t>(length));
        }
        std::string move = "\x1b[";
        append_number(move, terminal_row);
        move += ';';
        append_number(move, terminal_column);
        move += 'H';
        if (!cells.empty() && cells.size() < move.size()) {
            out += cells;
            writer.column = terminal_column;
            return;
        }
    }
    move_to(terminal_column, terminal_row, out);
}

static void set_cursor_visible(bool visible, std::string &out)
{
    if (writer.cursor_visible == static_cast<int>(visible))
        return;
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    writer.cursor_visible = visible;
}

// Appends text cut at spaces into lines no wider than width, from row *row on.
static void wrap_lines(const char *text, int width, int height, int *row, std::string &out)
{
    const char *p = text;
    while (*p && *row <= height && width > 0) {
        while (*p == ' ')
            ++p;
        std::size_t take = std::strlen(p);
        if (take > static_cast<std::size_t>(width)) {
            take = static_cast<std::size_t>(width);
            for (std::size_t i = take; i > 0; --i)
                if (p[i] == ' ') {
                    take = i;
                    break;
                }
        }
        out += "\x1b[";
        append_number(out, *row);
        out += 'H';
        out.append(p, take);
        p += take;
        ++*row;
    }
}

// Plain text in the default colours, cut into lines that fit, so that the
// terminal never wraps or scrolls whatever its size; when it does not fit on
// one line, the size now goes on a line of its own.
static void draw_notice(int width, int height, std::string &out)
{
    char needed[96], now[48];
    std::snprintf(needed, sizeof needed, "QuillScope needs a terminal of at least %d x %d", con_columns, con_min_rows);
    std::snprintf(now, sizeof now, "(now %d x %d).", width, height);
    out += "\x1b[0m";
    if (!writer.caps.utf8 || writer.line_drawing)
        out += "\x1b(B";
    writer.line_drawing = false;
    out += "\x1b[H\x1b[2J";
    set_cursor_visible(false, out);
    int row = 1;
    std::string whole = std::string(needed) + " " + now;
    if (whole.size() <= static_cast<std::size_t>(width))
        wrap_lines(whole.c_str(), width, height, &row, out);
    else {
        wrap_lines(needed, width, height, &row, out);
        wrap_lines(now, width, height, &row, out);
    }
    writer.contents_known = false;
    writer.column = writer.row = 0;
    writer.look_known = false;
    writer.notice_width = width;
    writer.notice_height = height;
}

// Sends the host's cells to a cleared terminal of width x height, or with
// around set only those outside the screen's place on it.
static void put_host_cells(int width, int height, bool around, std::string &out)
{
    auto on_screen = [](int column, int row) {
        int c = column - writer.dx, r = row - writer.dy;
        return c >= 1 && c <= con_columns && r >= 1 && r <= con_rows;
    };
    for (int row = 1; row <= std::min(height, writer.host_height); ++row)
        for (int column = 1; column <= std::min(width, writer.host_width); ++column) {
            const term_host_cell &h = host_at(column, row);
            if (h.width == 0 && column > 1 && host_at(column - 1, row).width == 2)
                continue; // shown with its left half
            if (around && on_screen(column, row))
                continue;
            move_to(column, row, out);
            // A double-width character in the last column, or at the
            // screen's edge, has no room.
            bool cut = h.width == 2 && (column == width || (around && on_screen(column + 1, row)));
            int columns = put_host(h, host_glyph | (cut ? host_cut : 0), out);
            if (column + columns > width)
                writer.column = writer.row = 0;
            else
                writer.column += columns;
        }
}

// Default colours, the ASCII character set, nothing on the terminal, the
// cursor at the top left.
static void clear_terminal(std::string &out)
{
    out += "\x1b[0m";
    if (!writer.caps.utf8)
        out += "\x1b(B";
    out += "\x1b[H\x1b[2J";
    writer.line_drawing = false;
    writer.look_known = false;
    writer.column = writer.row = 1;
}

void term_writer_draw(const uint8_t *screen, int cursor_column, int cursor_row, int cursor_shape, int width, int height,
                      std::string &out)
{
    term_writer_draw(screen, nullptr, cursor_column, cursor_row, cursor_shape, width, height, out);
}

// Whether the cell at (column, row) shows what it should: its key and its
// glyph as the terminal was last sent them.
static bool shows(const uint8_t *screen, int column, int row)
{
    int i = (row - 1) * con_columns + column - 1;
    return writer.shown[i] == cell_key(screen, column, row) &&
           same_glyph(writer.shown_glyphs[i], glyph_shown(screen, column, row));
}

void term_writer_draw(const uint8_t *screen, const con_glyph *glyphs, int cursor_column, int cursor_row,
                      int cursor_shape, int width, int height, std::string &out)
{
    writer.glyphs = glyphs;
    if (width < con_columns || height < con_min_rows) {
        if (writer.notice_width != width || writer.notice_height != height)
            draw_notice(width, height, out);
        return;
    }
    writer.notice_width = writer.notice_height = 0;
    int dx, dy;
    place_origin(width, height, &dx, &dy);
    if (dx != writer.dx || dy != writer.dy) {
        writer.dx = dx;
        writer.dy = dy;
        writer.contents_known = false;
    }
    if (!writer.contents_known) {
        clear_terminal(out);
        // A guest gives the host's cells back around the screen: the ones a
        // move of the screen uncovered, or a resize lost.
        if (writer.host)
            put_host_cells(width, height, true, out);
        for (uint32_t &cell : writer.shown)
            cell = unknown_cell;
        for (con_glyph &g : writer.shown_glyphs)
            g = con_glyph();
        writer.contents_known = true;
    }
    // The screen's rows that lie on the terminal.
    int first_row = std::max(1, 1 - dy), last_row = std::min(con_rows, height - dy);
    bool hidden = term_cursor_hidden(cursor_shape);
    bool changes = false;
    for (int i = (first_row - 1) * con_columns; i < last_row * con_columns && !changes; ++i)
        changes = !shows(screen, i % con_columns + 1, i / con_columns + 1);
    // The cursor stays out of sight while the cells change under it.
    if (changes)
        set_cursor_visible(false, out);
    for (int row = first_row; row <= last_row && changes; ++row)
        for (int column = 1; column <= con_columns; ++column) {
            int i = (row - 1) * con_columns + column - 1;
            uint32_t cell = cell_key(screen, column, row);
            // A whole double-width character is drawn again when either
            // half changed.
            bool wide = whole_wide(screen, column, row);
            if (shows(screen, column, row) && !(wide && !shows(screen, column + 1, row)))
                continue;
            skip_to(screen, column, row, out);
            int columns = put_cell(screen, cell, column, row, out);
            writer.shown[i] = cell;
            con_glyph g = glyph_shown(screen, column, row);
            writer.shown_glyphs[i] = g;
            if (columns == 2 && column < con_columns) {
                writer.shown[i + 1] = cell_key(screen, column + 1, row);
                writer.shown_glyphs[i + 1] = glyph_shown(screen, column + 1, row);
            }
            // After a double-width or a marked character the next cell gets
            // an explicit move: a terminal whose width tables disagree
            // garbles that character, never what follows it.
            if (g.base != 0 && g.base != cut_half && (columns == 2 || g.marks[0] != 0)) {
                writer.column = writer.row = 0;
                continue;
            }
            // After the last column the terminal holds a pending wrap (or
            // stands in column 81 of a wider one): the next cell always gets
            // an explicit move, so the terminal never wraps or scrolls.
            if (column + columns > con_columns)
                writer.column = writer.row = 0;
            else
                writer.column += columns;
        }
    if (writer.caps.cursor_style && !hidden && term_cursor_block(cursor_shape) != writer.block_cursor) {
        writer.block_cursor = term_cursor_block(cursor_shape);
        out += writer.block_cursor ? "\x1b[2 q" : "\x1b[0 q";
    }
    // A cursor on a row off the terminal is not shown.
    if (!hidden && cursor_row >= first_row && cursor_row <= last_row) {
        if (cursor_column >= 1 && cursor_column <= con_columns)
            move_to(cursor_column + dx, cursor_row + dy, out);
        set_cursor_visible(true, out);
    } else
        set_cursor_visible(false, out);
}

void term_writer_host(const term_host_cell *cells, int width, int height)
{
    writer.host = cells;
    writer.host_width = width;
    writer.host_height = height;
    place_origin(width, height, &writer.dx, &writer.dy);
    uint8_t screen[con_screen_bytes];
    host_screen(screen);
    for (int row = 1; row <= con_rows; ++row)
        for (int column = 1; column <= con_columns; ++column)
            writer.shown[(row - 1) * con_columns + column - 1] = cell_key(screen, column, row);
    for (con_glyph &g : writer.shown_glyphs)
        g = con_glyph();
    writer.contents_known = true;
    writer.column = writer.row = 0;
    writer.look_known = false;
    writer.cursor_visible = -1;
}

void term_writer_host_restore(int width, int height, std::string &out)
{
    if (!writer.host)
        return;
    if (writer.contents_known && width >= con_columns && height >= con_min_rows) {
        uint8_t screen[con_screen_bytes];
        host_screen(screen);
        term_writer_draw(screen, 1, 1, 0x2000, width, height, out);
        return;
    }
    clear_terminal(out);
    put_host_cells(width, height, false, out);
    writer.contents_known = false;
}

} // namespace qs
