// Window labels, the status line and the one-line message box. Labels keep
// nothing, the status line keeps its row; the message box lives for one call.
#include "screen/label.h"

#include <cstring>

#include "screen/console.h"
#include "screen/label_internal.h"
#include "screen/window.h"

namespace qs {

namespace {

struct label_state {
    int status_row = 25;
};

label_state label;

// The longest message whose box, with its shadow, fits between columns 1 and
// 78: 4 columns of box around the text and one of shadow.
constexpr int longest_message = 78 - 5;

} // namespace

// Writes count bytes of text from screen (column, row) on, going on at column
// 1 of the next row after column 80; cells off the screen are skipped.
static void write_cells(int column, int row, const char *text, std::size_t count)
{
    uint8_t *screen = con_screen_memory();
    con_glyph *glyphs = con_glyph_plane();
    auto attribute = static_cast<uint8_t>(con_attr());
    for (std::size_t i = 0; i < count; ++i) {
        if (column >= 1 && column <= con_columns && row >= 1 && row <= con_rows) {
            uint8_t *cell = screen + 2 * ((row - 1) * con_columns + (column - 1));
            cell[0] = static_cast<uint8_t>(text[i]);
            cell[1] = attribute;
            glyphs[(row - 1) * con_columns + (column - 1)] = con_glyph();
        }
        if (++column > con_columns) {
            column = 1;
            ++row;
        }
    }
}

void win_write_at(int column, int row, const char *text)
{
    const popup_window *w = win_top();
    if (!w || !text)
        return;
    write_cells(w->left + column - 1, w->top + row - 1, text, std::strlen(text));
}

// A frame label keeps to the cells between the corners of its frame line, so
// that it never lands on cells the window does not cover: the characters of
// text that fit in room cells.
static int label_length(const char *text, int room)
{
    int length = static_cast<int>(std::strlen(text));
    if (length > room)
        length = room > 0 ? room : 0;
    return length;
}

void win_title(const char *text)
{
    const popup_window *w = win_top();
    if (!w || !text)
        return;
    int length = label_length(text, w->width - 2);
    write_cells(w->left + (w->width - length + 2) / 2 - 1, w->top, text, static_cast<std::size_t>(length));
}

void win_footer(const char *text)
{
    const popup_window *w = win_top();
    if (!w || !text)
        return;
    int length = label_length(text, w->width - 3);
    write_cells(w->left + (w->width - length - 1) - 1, w->top + w->inner_rows + 1, text,
                static_cast<std::size_t>(length));
}

int win_status_row(int row)
{
    label.status_row = row;
    return row;
}

void win_status(const char *text)
{
    win_ensure_ready();
    int row = label.status_row;
    if (row < 1 || row > con_rows || !text)
        return;

    int shape = win_cursor_shape();
    int attribute = con_attr();
    int column = con_column();
    int cursor_row = con_row();
    con_window(1, 1, con_columns, con_rows);

    // Text through the console never reaches column 80 of the row, where it
    // would wrap (and on row 25 scroll the screen).
    std::size_t length = std::strlen(text);
    if (row == con_rows) {
        con_text_color(14);
        con_text_background(5);
        con_goto(1, row);
        for (int i = 1; i <= 79; ++i)
            con_put(' ');
        uint8_t *last = con_screen_memory() + 2 * (con_columns * con_rows - 1);
        last[0] = ' ';
        last[1] = 0x5E;
        con_glyph_plane()[con_columns * con_rows - 1] = con_glyph();
        if (length > 79)
            length = 79;
        con_goto(40 - static_cast<int>(length) / 2, row);
    } else {
        con_text_color(11);
        con_text_background(1);
        con_goto(2, row);
        for (int i = 2; i <= 79; ++i)
            con_put(' ');
        if (length > 77)
            length = 77;
        con_goto(3, row);
    }
    for (std::size_t i = 0; i < length; ++i)
        con_put(static_cast<uint8_t>(text[i]));

    win_select_inside();
    con_goto(column, cursor_row);
    win_set_cursor(shape);
    con_set_attr(attribute);
}

popup_window *win_message_open(int column, int row, const char *text)
{
    if (!text)
        text = "";
    char shown[longest_message + 1];
    std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(longest_message))
        length = longest_message;
    std::memcpy(shown, text, length);
    shown[length] = '\0';
    int width = static_cast<int>(length);

    if (column == 0)
        column = 40 - (width + 4) / 2;
    popup_window *caller = win_top();
    win_open(column, row, column + width + 3, row + 2, 14, 4, 1);
    // No record for the box: nothing was drawn, and the caller's window stays
    // on top.
    if (win_top() == caller)
        return nullptr;
    con_goto(2, 1);
    con_write(shown);
    win_set_cursor(0);
    return win_top();
}

popup_window *win_message(int column, int row, const char *text)
{
    popup_window *caller = win_top();
    if (!win_message_open(column, row, text))
        return caller;
    con_delay(1000);
    return win_close();
}

#if defined(QS_TESTING)
// The module's reset, in the tests' build only.
void label_reset() { label = label_state(); }
#endif

} // namespace qs
