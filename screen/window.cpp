// Screen cells and the pop-up window stack. Cells are written straight into
// the console's screen memory; nothing is ever written or read outside it, so
// a window that does not fit the screen loses only the cells that would fall
// off it.
#include "screen/window.h"

#include "format/alloc.h"
#include "screen/console.h"
#include "screen/mouse.h"
#include "screen/window_internal.h"
#include "screen/zones.h"

namespace qs {

namespace {

struct window_state {
    bool video_ready = false;
    uint8_t *screen = nullptr; // cell (1, 1)
    popup_window *top = nullptr;
    int explode = 0;
    int cursor_shape = 0x0607;
};

window_state win;

// A frame glyph for each position, by style.
struct frame_glyphs {
    uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

constexpr frame_glyphs single_line = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr frame_glyphs double_line = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

} // namespace

static bool on_screen(int column, int row)
{
    return column >= 1 && column <= con_columns && row >= 1 && row <= con_rows;
}

static uint8_t *cell(int column, int row) { return win.screen + 2 * ((row - 1) * con_columns + (column - 1)); }

void win_ensure_ready()
{
    if (!win.video_ready)
        win_init(0, 0);
}

// The shadow keeps the character and turns the cell light grey on black.
static void shade(int column, int row)
{
    if (on_screen(column, row))
        cell(column, row)[1] = 7;
}

static void free_windows()
{
    while (win.top) {
        popup_window *below = win.top->previous;
        alloc_free(win.top->saved_cells);
        alloc_free(win.top->saved_glyphs);
        alloc_free(win.top);
        win.top = below;
    }
}

// Number of cells of the rectangle that lie on the screen: what a saved copy
// of it holds.
static long cells_on_screen(int left, int top, int right, int bottom)
{
    int columns = (right < con_columns ? right : con_columns) - (left > 1 ? left : 1) + 1;
    int rows = (bottom < con_rows ? bottom : con_rows) - (top > 1 ? top : 1) + 1;
    if (columns <= 0 || rows <= 0)
        return 0;
    return static_cast<long>(columns) * rows;
}

// The inside of the top window cut to the screen; false when nothing of it
// is on the screen (a window narrower or lower than 3 cells has no inside).
static bool inside_on_screen(int *left, int *top, int *right, int *bottom)
{
    const popup_window *w = win.top;
    *left = w->left + 1 > 1 ? w->left + 1 : 1;
    *top = w->top + 1 > 1 ? w->top + 1 : 1;
    *right = w->outer_right - 2 < con_columns ? w->outer_right - 2 : con_columns;
    *bottom = w->outer_bottom - 2 < con_rows ? w->outer_bottom - 2 : con_rows;
    return *left <= *right && *top <= *bottom;
}

void win_init(int attribute, int character)
{
    win.video_ready = true;
    // Modes 0 to 3 and 7 all find their cells in the console's screen memory;
    // the console reports only 3 (colour) and 7 (monochrome).
    win.screen = con_screen_memory();
    win_set_cursor(0x0607);
    // Windows still open are forgotten: their records go, what they covered
    // stays as it is on the screen, and the text window (still their inside)
    // becomes the whole screen, as after the last window closes.
    if (win.top) {
        free_windows();
        win_select_inside();
    }
    if ((character & 0xFF) != 0)
        for (int i = 0; i < con_columns * con_rows; ++i) {
            win.screen[2 * i] = static_cast<uint8_t>(character);
            win.screen[2 * i + 1] = static_cast<uint8_t>(attribute);
        }
}

void win_put_char(int character, int row, int column)
{
    win_ensure_ready();
    if (!on_screen(column, row))
        return;
    uint8_t *target = cell(column, row);
    target[0] = static_cast<uint8_t>(character);
    target[1] = static_cast<uint8_t>(con_attr());
    con_glyph_plane()[(row - 1) * con_columns + (column - 1)] = con_glyph();
}

void win_open(int left, int top, int right, int bottom, int frame_colour, int background, int save)
{
    win_ensure_ready();
    auto *w = static_cast<popup_window *>(alloc_get(sizeof(popup_window)));
    if (!w)
        return;
    w->left = static_cast<int16_t>(left);
    w->top = static_cast<int16_t>(top);
    w->outer_right = static_cast<int16_t>(right + 1);
    w->outer_bottom = static_cast<int16_t>(bottom + 1);
    w->inner_rows = static_cast<int16_t>(bottom - top - 1);
    w->width = static_cast<int16_t>(right - left + 1);
    w->saved_attr = static_cast<uint16_t>(con_attr());
    w->saved_cursor = static_cast<uint16_t>(win.cursor_shape);
    w->saved_cells = nullptr;
    w->saved_glyphs = nullptr;
    w->previous = win.top;
    win.top = w;

    con_text_color(frame_colour);
    con_text_background(background);

    // The window keeps its size and moves as a whole until its shadow lies
    // within column 78 and row 23.
    while (w->outer_right > 78) {
        --w->left;
        --w->outer_right;
    }
    while (w->outer_bottom > 23) {
        --w->top;
        --w->outer_bottom;
    }

    if (save) {
        long cells = cells_on_screen(w->left, w->top, w->outer_right, w->outer_bottom);
        if (cells > 0) {
            w->saved_cells = static_cast<uint8_t *>(alloc_get(static_cast<std::size_t>(2 * cells)));
            if (w->saved_cells)
                con_save_rect(w->left, w->top, w->outer_right, w->outer_bottom, w->saved_cells);
        }
        // Characters beyond the bytes are kept only where the window covers
        // some; without room for them their stand-in bytes come back.
        if (w->saved_cells && con_count_glyphs(w->left, w->top, w->outer_right, w->outer_bottom) > 0) {
            w->saved_glyphs = static_cast<con_glyph *>(alloc_get(sizeof(con_glyph) * static_cast<std::size_t>(cells)));
            if (w->saved_glyphs)
                con_save_glyphs(w->left, w->top, w->outer_right, w->outer_bottom, w->saved_glyphs);
        }
    }

    if (mouse_in_use())
        zone_clear();

    win_select_inside();
    win_draw();
}

popup_window *win_close()
{
    win_ensure_ready();
    popup_window *w = win.top;
    if (!w)
        return nullptr;
    if (w->saved_cells) {
        con_restore_rect(w->left, w->top, w->outer_right, w->outer_bottom, w->saved_cells);
        alloc_free(w->saved_cells);
        con_restore_glyphs(w->left, w->top, w->outer_right, w->outer_bottom, w->saved_glyphs);
        alloc_free(w->saved_glyphs);
    }
    con_set_attr(w->saved_attr);
    win_set_cursor(w->saved_cursor);
    win.top = w->previous;
    alloc_free(w);
    win_select_inside();
    return win.top;
}

int win_set_explode(int on)
{
    win.explode = on;
    return on;
}

void win_set_cursor(int shape)
{
    win.cursor_shape = shape & 0xFFFF;
    con_registers regs = {0x0100, 0, static_cast<uint16_t>(win.cursor_shape ? win.cursor_shape : 0x1900), 0};
    con_interrupt(0x10, &regs);
}

int win_cursor_shape() { return win.cursor_shape; }

popup_window *win_top() { return win.top; }

void win_select_inside()
{
    if (!win.top) {
        con_window(1, 1, con_columns, con_rows);
        return;
    }
    // Only the part of the inside that lies on the screen can be a text
    // window; with no inside at all the text window stays as it was.
    int left, top, right, bottom;
    if (inside_on_screen(&left, &top, &right, &bottom))
        con_window(left, top, right, bottom);
}

void win_draw()
{
    popup_window *w = win.top;
    if (!w)
        return;
    int right = w->outer_right - 1;
    int bottom = w->outer_bottom - 1;
    // A window narrower or lower than 3 cells has no room for the growing
    // outline; it opens at once.
    if (win.explode && w->width >= 3 && w->inner_rows >= 1) {
        win_explode(w->left, w->top, right, bottom, win_frame_single);
    } else {
        int l, t, r, b;
        if (inside_on_screen(&l, &t, &r, &b))
            con_clear();
        win_draw_frame(w->left, w->top, right, bottom, win_frame_single);
    }
    for (int column = w->left + 1; column <= w->outer_right; ++column)
        shade(column, w->outer_bottom);
    for (int row = w->top + 1; row <= w->outer_bottom - 1; ++row)
        shade(w->outer_right, row);
}

void win_draw_frame(int left, int top, int right, int bottom, int style)
{
    frame_glyphs glyphs;
    if (style == win_frame_single) {
        glyphs = single_line;
    } else if (style == win_frame_double) {
        glyphs = double_line;
    } else {
        auto s = static_cast<uint8_t>(style);
        glyphs = {s, s, s, s, s, s};
    }
    win_put_char(glyphs.top_left, top, left);
    for (int column = left + 1; column <= right - 1; ++column) {
        win_put_char(glyphs.horizontal, top, column);
        win_put_char(glyphs.horizontal, bottom, column);
    }
    win_put_char(glyphs.top_right, top, right);
    for (int row = top + 1; row <= bottom - 1; ++row) {
        win_put_char(glyphs.vertical, row, left);
        win_put_char(glyphs.vertical, row, right);
    }
    win_put_char(glyphs.bottom_left, bottom, left);
    win_put_char(glyphs.bottom_right, bottom, right);
}

// One step closer to target, or none when already there.
static int toward(int side, int target) { return side < target ? side + 1 : side > target ? side - 1 : side; }

void win_explode(int left, int top, int right, int bottom, int style)
{
    int cx = (left + right) / 2;
    int cy = (top + bottom) / 2;
    win_put_char(' ', cy, cx);
    win_put_char(' ', cy, cx + 1);
    // The first outline lies within the window for any window of 3 x 3 cells
    // or more; the moves below reach the window's sides from either side.
    int l = cx - 1, t = cy - 1, r = cx + 1, b = cy + 1;
    do {
        win_draw_frame(l, t, r, b, ' ');
        l = toward(l, left);
        r = toward(r, right);
        t = toward(t, top);
        b = toward(b, bottom);
        win_draw_frame(l, t, r, b, style);
        con_delay(5);
    } while (l != left || r != right || t != top || b != bottom);
}

#if defined(QS_TESTING)
// The module's reset, in the tests' build only.
void win_reset()
{
    free_windows();
    win = window_state();
}
#endif

} // namespace qs
