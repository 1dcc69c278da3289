// The portable console: screen memory, text window, cursor, attribute and the
// output rules, and the headless backend; the terminal backend is reached
// through screen/terminal.h.
#include "screen/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "screen/terminal.h"

namespace qs {

namespace {

struct script_event {
    bool is_mouse;
    int code; // key byte, or mouse buttons
    uint16_t x, y;
};

struct console_state {
    bool started = false;
    bool terminal = false;
    bool exit_hook = false;
    uint8_t screen[con_screen_bytes];
    int left = 1, top = 1, right = con_columns, bottom = con_rows;
    int column = 1, row = 1; // window-relative
    int attr = 7;
    int cursor_shape = 0x0607;

    // Headless backend.
    std::deque<script_event> script;
    int empty_polls = 0;
    int mouse_button_count = 0;
    bool pointer_shown = false;
    int mouse_buttons = 0;
    uint16_t mouse_x = 0, mouse_y = 0;
    int bells = 0;
    int tones = 0;
    unsigned long clock = 0;
};

console_state con;

// Empty polls after which a headless key-waiting test answers true, so that a
// program polling for a key that no script will bring ends instead of spinning.
constexpr int idle_polls_before_esc = 100;

} // namespace

static void reset_screen()
{
    for (int i = 0; i < con_columns * con_rows; ++i) {
        con.screen[2 * i] = ' ';
        con.screen[2 * i + 1] = 7;
    }
}

static void ensure_started()
{
    if (!con.started)
        con_start();
}

static void register_exit_hook()
{
    if (!con.exit_hook) {
        con.exit_hook = true;
        std::atexit(con_end);
    }
}

bool con_start()
{
    if (con.started)
        return con.terminal;
    con.started = true;
    reset_screen();
    con.terminal = term_open();
    register_exit_hook();
    return con.terminal;
}

void con_start_headless()
{
    if (con.terminal)
        term_close();
    bool hook = con.exit_hook;
    con = console_state();
    con.exit_hook = hook;
    con.started = true;
    reset_screen();
}

bool con_is_terminal() { return con.terminal; }

void con_end()
{
    if (con.terminal) {
        con.terminal = false;
        term_close();
    }
}

void con_fatal(const char *message)
{
    con_end();
    std::fputs(message, stdout);
    std::fflush(stdout);
    std::exit(1);
}

uint8_t *con_screen_memory()
{
    ensure_started();
    return con.screen;
}

int con_video_mode()
{
    ensure_started();
    return con.terminal ? term_video_mode() : 3;
}

void con_window(int left, int top, int right, int bottom)
{
    ensure_started();
    if (left < 1 || top < 1 || right > con_columns || bottom > con_rows || left > right || top > bottom)
        return;
    con.left = left;
    con.top = top;
    con.right = right;
    con.bottom = bottom;
    con.column = 1;
    con.row = 1;
}

void con_get_window(int *left, int *top, int *right, int *bottom)
{
    ensure_started();
    *left = con.left;
    *top = con.top;
    *right = con.right;
    *bottom = con.bottom;
}

void con_goto(int column, int row)
{
    ensure_started();
    if (column < 1 || row < 1 || column > con.right - con.left + 1 || row > con.bottom - con.top + 1)
        return;
    con.column = column;
    con.row = row;
}

int con_column()
{
    ensure_started();
    return con.column;
}

int con_row()
{
    ensure_started();
    return con.row;
}

static uint8_t *cell(int screen_column, int screen_row)
{
    return con.screen + 2 * ((screen_row - 1) * con_columns + (screen_column - 1));
}

static void scroll_window_up()
{
    int width = con.right - con.left + 1;
    for (int r = con.top; r < con.bottom; ++r)
        std::memmove(cell(con.left, r), cell(con.left, r + 1), 2 * width);
    for (int c = con.left; c <= con.right; ++c) {
        cell(c, con.bottom)[0] = ' ';
        cell(c, con.bottom)[1] = static_cast<uint8_t>(con.attr);
    }
}

static void next_row()
{
    if (con.row < con.bottom - con.top + 1)
        ++con.row;
    else
        scroll_window_up();
}

static void sound_bell()
{
    if (con.terminal)
        term_bell();
    else
        ++con.bells;
}

static void store_character(uint8_t character)
{
    uint8_t *target = cell(con.left + con.column - 1, con.top + con.row - 1);
    target[0] = character;
    target[1] = static_cast<uint8_t>(con.attr);
    if (++con.column > con.right - con.left + 1) {
        con.column = 1;
        next_row();
    }
}

static void put_one(uint8_t character)
{
    switch (character) {
    case 7:
        sound_bell();
        return;
    case '\r':
        con.column = 1;
        return;
    case '\n':
        next_row();
        return;
    default:
        store_character(character);
        return;
    }
}

void con_put(int character)
{
    ensure_started();
    put_one(static_cast<uint8_t>(character));
}

void con_write(const char *text)
{
    ensure_started();
    for (const char *p = text; *p; ++p)
        put_one(static_cast<uint8_t>(*p));
}

void con_put_glyph(int character)
{
    ensure_started();
    store_character(static_cast<uint8_t>(character));
}

void con_write_glyphs(const char *text)
{
    ensure_started();
    for (const char *p = text; *p; ++p)
        store_character(static_cast<uint8_t>(*p));
}

int con_printf(const char *format, ...)
{
    ensure_started();
    char small[256];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0)
        return length;
    if (static_cast<size_t>(length) < sizeof small) {
        con_write(small);
        return length;
    }
    std::vector<char> large(static_cast<size_t>(length) + 1);
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    con_write(large.data());
    return length;
}

void con_text_color(int color)
{
    ensure_started();
    con.attr = (con.attr & 0x70) | (color & 0x0F) | (color & 0x80);
}

void con_text_background(int color)
{
    ensure_started();
    con.attr = (con.attr & 0x8F) | ((color & 7) << 4);
}

void con_set_attr(int attribute)
{
    ensure_started();
    con.attr = attribute & 0xFF;
}

int con_attr()
{
    ensure_started();
    return con.attr;
}

void con_clear()
{
    ensure_started();
    for (int r = con.top; r <= con.bottom; ++r)
        for (int c = con.left; c <= con.right; ++c) {
            cell(c, r)[0] = ' ';
            cell(c, r)[1] = static_cast<uint8_t>(con.attr);
        }
    con.column = 1;
    con.row = 1;
}

static bool on_screen(int column, int row)
{
    return column >= 1 && column <= con_columns && row >= 1 && row <= con_rows;
}

void con_save_rect(int left, int top, int right, int bottom, uint8_t *buffer)
{
    ensure_started();
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            if (on_screen(c, r)) {
                std::memcpy(buffer, cell(c, r), 2);
                buffer += 2;
            }
}

void con_restore_rect(int left, int top, int right, int bottom, const uint8_t *buffer)
{
    ensure_started();
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            if (on_screen(c, r)) {
                std::memcpy(cell(c, r), buffer, 2);
                buffer += 2;
            }
}

void con_flush()
{
    ensure_started();
    if (con.terminal)
        term_draw(con.screen, con.left + con.column - 1, con.top + con.row - 1, con.cursor_shape);
}

// ---- Headless input ----

static void apply_mouse_event(const script_event &event)
{
    con.mouse_buttons = event.code;
    con.mouse_x = event.x;
    con.mouse_y = event.y;
}

// Mouse states at the head of the script happen while a key read waits.
static void apply_leading_mouse_events()
{
    while (!con.script.empty() && con.script.front().is_mouse) {
        apply_mouse_event(con.script.front());
        con.script.pop_front();
    }
}

static int headless_read_key()
{
    con.empty_polls = 0;
    apply_leading_mouse_events();
    if (con.script.empty())
        return 27;
    int code = con.script.front().code;
    con.script.pop_front();
    return code;
}

static bool headless_key_waiting()
{
    if (!con.script.empty() && !con.script.front().is_mouse) {
        con.empty_polls = 0;
        return true;
    }
    if (++con.empty_polls >= idle_polls_before_esc) {
        con.empty_polls = 0;
        apply_leading_mouse_events();
        return true;
    }
    return false;
}

int con_read_key()
{
    ensure_started();
    if (!con.terminal)
        return headless_read_key();
    con_flush();
    return term_read_key();
}

bool con_key_waiting()
{
    ensure_started();
    if (!con.terminal)
        return headless_key_waiting();
    con_flush();
    return term_key_waiting(10);
}

void con_delay(unsigned milliseconds)
{
    ensure_started();
    if (!con.terminal) {
        con.clock += milliseconds;
        return;
    }
    con_flush();
    term_delay(milliseconds);
}

void con_tone_on(unsigned hertz)
{
    ensure_started();
    if (con.terminal) {
        term_tone_on(hertz);
        return;
    }
    (void)hertz;
    ++con.tones;
}

void con_tone_off()
{
    ensure_started();
    if (con.terminal)
        term_tone_off();
}

// ---- Interrupt requests ----

static void mouse_driver(con_registers *regs)
{
    switch (regs->ax) {
    case 0: {
        int count = con.terminal ? term_mouse_reset() : con.mouse_button_count;
        regs->ax = count > 0 ? 0xFFFF : 0;
        regs->bx = static_cast<uint16_t>(count);
        break;
    }
    case 1:
    case 2:
        if (con.terminal)
            term_mouse_pointer(regs->ax == 1);
        else
            con.pointer_shown = regs->ax == 1;
        break;
    case 3:
        if (con.terminal) {
            con_flush();
            regs->bx = static_cast<uint16_t>(term_mouse_read(&regs->cx, &regs->dx));
        } else {
            if (!con.script.empty() && con.script.front().is_mouse) {
                apply_mouse_event(con.script.front());
                con.script.pop_front();
            }
            regs->bx = static_cast<uint16_t>(con.mouse_buttons);
            regs->cx = con.mouse_x;
            regs->dx = con.mouse_y;
        }
        break;
    default:
        break;
    }
}

void con_interrupt(int number, con_registers *registers)
{
    ensure_started();
    if (number == 0x10 && (registers->ax >> 8) == 0x01)
        con.cursor_shape = registers->cx;
    else if (number == 0x33)
        mouse_driver(registers);
}

int con_cursor_shape()
{
    ensure_started();
    return con.cursor_shape;
}

// ---- Headless scripting ----

static void script_push(bool is_mouse, int code, int x, int y)
{
    ensure_started();
    con.empty_polls = 0;
    con.script.push_back({is_mouse, code, static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
}

void con_script_key(int code) { script_push(false, code & 0xFF, 0, 0); }

void con_script_extended(int scan)
{
    script_push(false, 0, 0, 0);
    script_push(false, scan & 0xFF, 0, 0);
}

void con_script_text(const char *text)
{
    for (const char *p = text; *p; ++p)
        con_script_key(static_cast<uint8_t>(*p));
}

void con_script_mouse(int buttons, int x_pixels, int y_pixels) { script_push(true, buttons, x_pixels, y_pixels); }

void con_headless_mouse_buttons(int count)
{
    ensure_started();
    con.mouse_button_count = count;
}

bool con_headless_pointer_shown() { return con.pointer_shown; }
int con_headless_bell_count() { return con.bells; }
int con_headless_tone_count() { return con.tones; }
unsigned long con_headless_clock() { return con.clock; }
std::size_t con_headless_pending() { return con.script.size(); }

} // namespace qs
