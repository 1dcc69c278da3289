// The terminal writer: screen memory to escape sequences, sending only what
// differs from what the terminal shows.
#include "screen/term_writer.h"

#include <cstdio>
#include <cstring>

#include "screen/console.h"
#include "screen/term_caps.h"

namespace qs {

namespace {

// A cell as the writer remembers it: character in the low byte, attribute in
// the next; unknown_cell matches no cell, so it is always sent.
constexpr uint32_t unknown_cell = 0x10000;

// How an attribute looks in SGR terms; compared to send only what changes.
struct look {
    int foreground = 0; // SGR colour number, 0 for none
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
    bool line_drawing = false;  // the line-drawing set is selected as G0
    int cursor_visible = -1;    // -1 not known
    bool block_cursor = false;  // a block cursor style was sent
    int notice_width = 0, notice_height = 0;
    int hidden_rows = 0; // screen rows above the terminal's top
};

writer_state writer;

// Code page 437 in Unicode; 0 is shown as a blank.
const uint16_t cp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// ASCII look-alikes for terminals without UTF-8: 0 to 31 and 127 ...
const char low_ascii[33] = " oo*****#o#oodd*><|!PS_|^v><L-^v";
// ... and 128 to 255; '\1' marks the frames and shades drawn from the
// terminal's line-drawing set (line_drawing_set, from 0xB0).
const char high_ascii[129] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>"
                             "\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1\1"
                             "\1\1\1\1\1\1\1\1\1\1\1#####"
                             "aBGpSsutFOOd8fen=+><()/~o..vn2# ";
const char line_drawing_set[] = "aaaxuuukkuxkjjjk"
                                "mvwtqnttmlvwtqnv"
                                "vwwmmllnnjl";

// PC colour order (blue first) to ANSI order (red first).
const int ansi_color[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Rough lightness of the eight PC colours, for monochrome terminals.
const int lightness[8] = {0, 1, 4, 5, 2, 3, 4, 7};

} // namespace

uint32_t term_cp437_unicode(uint8_t c) { return cp437[c]; }

int term_glyph(uint8_t c, bool utf8, char *bytes, bool *line_drawing)
{
    *line_drawing = false;
    if (utf8) {
        uint32_t u = cp437[c];
        if (u < 0x80) {
            bytes[0] = static_cast<char>(u);
            return 1;
        }
        if (u < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (u >> 6));
            bytes[1] = static_cast<char>(0x80 | (u & 0x3F));
            return 2;
        }
        bytes[0] = static_cast<char>(0xE0 | (u >> 12));
        bytes[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (u & 0x3F));
        return 3;
    }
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
    if (wanted.foreground && (reset || was.foreground != wanted.foreground))
        add(wanted.foreground);
    if (wanted.background && (reset || was.background != wanted.background))
        add(wanted.background);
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

// Moves on along a row to the next cell that differs: a short gap of cells
// that already show what they should is written over again when that takes
// fewer bytes than a cursor move (it needs their colours and character set to
// be the current ones).
static void skip_to(const uint8_t *screen, int column, int row, std::string &out)
{
    int gap = column - writer.column;
    int terminal_row = row - writer.hidden_rows;
    if (writer.row == terminal_row && writer.column > 0 && gap > 0 && gap <= 4 && writer.look_known) {
        std::string cells;
        for (int c = writer.column; c < column; ++c) {
            int i = (row - 1) * con_columns + c - 1;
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
        append_number(move, column);
        move += 'H';
        if (!cells.empty() && cells.size() < move.size()) {
            out += cells;
            writer.column = column;
            return;
        }
    }
    move_to(column, terminal_row, out);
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

int term_hidden_rows(int height) { return height >= con_rows ? 0 : con_rows - height; }

void term_writer_draw(const uint8_t *screen, int cursor_column, int cursor_row, int cursor_shape, int width, int height,
                      std::string &out)
{
    if (width < con_columns || height < con_min_rows) {
        if (writer.notice_width != width || writer.notice_height != height)
            draw_notice(width, height, out);
        return;
    }
    writer.notice_width = writer.notice_height = 0;
    int hidden_rows = term_hidden_rows(height);
    if (hidden_rows != writer.hidden_rows) {
        writer.hidden_rows = hidden_rows;
        writer.contents_known = false;
    }
    if (!writer.contents_known) {
        out += "\x1b[0m";
        if (!writer.caps.utf8)
            out += "\x1b(B";
        out += "\x1b[H\x1b[2J";
        writer.line_drawing = false;
        writer.look_known = false;
        writer.column = writer.row = 1;
        for (uint32_t &cell : writer.shown)
            cell = unknown_cell;
        writer.contents_known = true;
    }
    bool hidden = term_cursor_hidden(cursor_shape);
    bool changes = false;
    for (int i = hidden_rows * con_columns; i < con_columns * con_rows && !changes; ++i)
        changes = writer.shown[i] != static_cast<uint32_t>(screen[2 * i] | (screen[2 * i + 1] << 8));
    // The cursor stays out of sight while the cells change under it.
    if (changes)
        set_cursor_visible(false, out);
    for (int row = hidden_rows + 1; row <= con_rows && changes; ++row)
        for (int column = 1; column <= con_columns; ++column) {
            int i = (row - 1) * con_columns + column - 1;
            uint32_t cell = screen[2 * i] | (screen[2 * i + 1] << 8);
            if (writer.shown[i] == cell)
                continue;
            skip_to(screen, column, row, out);
            set_look(look_of(screen[2 * i + 1]), out);
            char glyph[4];
            bool line_drawing;
            int length = term_glyph(screen[2 * i], writer.caps.utf8, glyph, &line_drawing);
            if (line_drawing != writer.line_drawing) {
                out += line_drawing ? "\x1b(0" : "\x1b(B";
                writer.line_drawing = line_drawing;
            }
            out.append(glyph, static_cast<std::size_t>(length));
            writer.shown[i] = cell;
            // After the last column the terminal holds a pending wrap (or
            // stands in column 81 of a wider one): the next cell always gets
            // an explicit move, so the terminal never wraps or scrolls.
            if (column == con_columns)
                writer.column = writer.row = 0;
            else
                ++writer.column;
        }
    if (writer.caps.cursor_style && !hidden && term_cursor_block(cursor_shape) != writer.block_cursor) {
        writer.block_cursor = term_cursor_block(cursor_shape);
        out += writer.block_cursor ? "\x1b[2 q" : "\x1b[0 q";
    }
    // A cursor on a row above the terminal's top is not shown.
    if (!hidden && cursor_row > hidden_rows) {
        if (cursor_column >= 1 && cursor_column <= con_columns && cursor_row <= con_rows)
            move_to(cursor_column, cursor_row - hidden_rows, out);
        set_cursor_visible(true, out);
    } else
        set_cursor_visible(false, out);
}

} // namespace qs
