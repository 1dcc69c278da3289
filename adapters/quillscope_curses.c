/* The curses adapter: curses' physical screen (curscr) read as cells with
 * the wide-character functions, shown under help with qs_show_over, then
 * repainted by curses. */
#define _XOPEN_SOURCE_EXTENDED 1
#define NCURSES_WIDECHAR 1
#include "quillscope_curses.h"

#include <curses.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

/* Line-drawing cells come back as A_ALTCHARSET with the letters of the
 * VT100 set; these are the characters the terminal shows for them. */
static uint32_t line_drawing_character(wchar_t letter)
{
    static const char letters[] = "jklmnqtuvwxa`f~g0h,+.-yz{|}ops";
    static const uint32_t shown[] = {0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x2500, 0x251C, 0x2524, 0x2534, 0x252C,
                                     0x2502, 0x2592, 0x25C6, 0x00B0, 0x00B7, 0x00B1, 0x2588, 0x2591, 0x2190, 0x2192,
                                     0x2193, 0x2191, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x23BA, 0x23BB, 0x23BD};
    for (int i = 0; letters[i]; ++i)
        if (letters[i] == letter)
            return shown[i];
    return (uint32_t)letter;
}

/* A curses colour number as the terminal gets it: -1 is the default, below
 * 16 the ANSI colours, below 256 the palette, above a direct RGB value. */
static void set_color(int color, uint8_t *kind, uint32_t *value)
{
    *value = color < 0 ? 0 : (uint32_t)color;
    if (color < 0)
        *kind = QS_COLOR_DEFAULT;
    else if (color < 16)
        *kind = QS_COLOR_16;
    else if (color < 256 && COLORS <= 256)
        *kind = QS_COLOR_256;
    else
        *kind = QS_COLOR_RGB;
}

static void read_cell(int row, int column, qs_cell *cell)
{
    cchar_t shown;
    wchar_t text[CCHARW_MAX + 1] = {L' '};
    attr_t attributes = 0;
    short pair_short = 0;
    int pair = 0;
    cell->code_point = ' ';
    cell->width = 1;
    cell->fg_kind = cell->bg_kind = QS_COLOR_DEFAULT;
    cell->fg = cell->bg = 0;
    cell->attrs = 0;
    if (mvwin_wch(curscr, row, column, &shown) == ERR || getcchar(&shown, text, &attributes, &pair_short, &pair) == ERR)
        return;
    if (text[0])
        cell->code_point = (attributes & A_ALTCHARSET) ? line_drawing_character(text[0]) : (uint32_t)text[0];
    if (text[0] && wcwidth(text[0]) == 2)
        cell->width = 2;
    /* Pair 0 is the terminal's default colours. */
    if (pair > 0 && has_colors()) {
        int foreground, background;
        if (extended_pair_content(pair, &foreground, &background) != ERR) {
            set_color(foreground, &cell->fg_kind, &cell->fg);
            set_color(background, &cell->bg_kind, &cell->bg);
        }
    }
    if (attributes & A_BOLD)
        cell->attrs |= QS_BOLD;
    if (attributes & A_UNDERLINE)
        cell->attrs |= QS_UNDERLINE;
    if (attributes & (A_REVERSE | A_STANDOUT))
        cell->attrs |= QS_REVERSE;
}

/* Appends terminfo capability name's string to bytes (size bytes, kept
 * NUL-terminated); a terminal without it adds nothing. */
static void append_capability(char *bytes, size_t size, const char *name)
{
    const char *value = tigetstr(name);
    if (value && value != (const char *)-1 && strlen(bytes) + strlen(value) < size)
        strcat(bytes, value);
}

/* What curses itself does when the program is stopped and continued: off its
 * screen and keypad mode with the cursor shown, then back. */
static void set_suspend(int keypad_on)
{
    char leave[256] = "", enter[256] = "";
    if (keypad_on)
        append_capability(leave, sizeof leave, "rmkx");
    append_capability(leave, sizeof leave, "cnorm");
    append_capability(leave, sizeof leave, "rmcup");
    append_capability(enter, sizeof enter, "smcup");
    if (keypad_on)
        append_capability(enter, sizeof enter, "smkx");
    qs_set_suspend(leave, enter);
}

int qs_curses_show(const char *topic)
{
    int rows = getmaxy(curscr), columns = getmaxx(curscr);
    qs_cell *cells = malloc(sizeof *cells * (size_t)(rows > 0 ? rows : 1) * (size_t)(columns > 0 ? columns : 1));
    if (!cells)
        return QS_NO_MEMORY;
    /* Reading moves curscr's cursor: where curses left the terminal's cursor
     * is put back after. */
    int cursor_row, cursor_column, shown_row = -1, shown_column = -1;
    getyx(curscr, cursor_row, cursor_column);
    getsyx(shown_row, shown_column);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            qs_cell *cell = &cells[row * columns + column];
            /* The right half of a double-width character. */
            if (column > 0 && cells[row * columns + column - 1].width == 2) {
                *cell = cells[row * columns + column - 1];
                cell->width = 0;
                cell->code_point = ' ';
                continue;
            }
            read_cell(row, column, cell);
        }
    wmove(curscr, cursor_row, cursor_column);
    unsigned modes = 0;
    if (is_keypad(stdscr))
        modes |= QS_MODE_APP_CURSOR;
    int visibility = curs_set(0);
    if (visibility == 0)
        modes |= QS_MODE_CURSOR_HIDDEN;
    mmask_t mouse = 0;
    mousemask(0, &mouse);
    set_suspend(is_keypad(stdscr));
    /* The terminal's modes the library finds, and puts back while the
     * program is stopped, are the shell's; curses' own come back after. */
    reset_shell_mode();
    fflush(stdout);
    int result = qs_show_over(topic, cells, columns, rows, shown_column, shown_row, modes);
    free(cells);
    qs_set_suspend(NULL, NULL);
    reset_prog_mode();
    mousemask(mouse, NULL);
    if (visibility != ERR)
        curs_set(visibility);
    /* Nothing was drawn: the screen is as curses believes it. */
    if (result == QS_NO_FILE || result == QS_NO_TOPIC || result == QS_TOO_SMALL) {
        fflush(stdout);
        return result;
    }
    /* curses believes its screen unchanged: touchwin and refresh would send
     * nothing. A refresh of curscr clears the terminal and repaints it all. */
    wrefresh(curscr);
    return result;
}
