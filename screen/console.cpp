// The portable console: screen memory, text window, cursor, attribute, the
// output rules and the interrupt requests. It reaches the platform only through
// the backend chosen when it starts (screen/console_backend.h).
#include "screen/console.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "format/cp437.h"
#include "format/unicode_width.h"
#include "screen/console_backend.h"
#include "screen/guest.h"
#include "screen/headless.h"
#include "screen/terminal.h"

namespace qs {

namespace {

struct console_state {
    bool started = false;
    bool exit_hook = false;       // kept by the reset: atexit takes a hook once
    bool headless_chosen = false; // con_start_headless: never take a terminal
    int wake = -1;                // con_set_wake's descriptor
    const con_backend *backend = &con_headless_backend;
    uint8_t screen[con_screen_bytes];
    con_glyph glyphs[con_columns * con_rows];
    int left = 1, top = 1, right = con_columns, bottom = con_rows;
    int column = 1, row = 1; // window-relative
    int attr = 7;
    int cursor_shape = 0x0607;
    con_failure failure = con_failure::none; // kept by con_end, cleared by a take
    bool want_chars = false;
    std::deque<char32_t> typed_chars; // characters of con_char_scan keys not yet read
};

console_state con;

// How long a poll of key waiting that finds nothing waits for input, so that
// polling loops idle instead of spinning.
constexpr int key_poll_wait_ms = 10;

} // namespace

static void reset_screen()
{
    for (int i = 0; i < con_columns * con_rows; ++i) {
        con.screen[2 * i] = ' ';
        con.screen[2 * i + 1] = 7;
        con.glyphs[i] = con_glyph();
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

// ---- A device that fails ----

static bool dead() { return con.failure != con_failure::none; }

// A backend that ran out of memory (a terminal backend's buffers) serves the
// program no more until the next take, as if it had hung up.
static void out_of_memory()
{
    if (!dead())
        con.failure = con_failure::no_memory;
}

// Runs call, a call of the backend's, unless the device failed before;
// notes a failure it brings. True when the device still serves after it.
template <typename Call> static bool serve(Call call)
{
    if (dead())
        return false;
    try {
        call();
    } catch (const std::bad_alloc &) {
        out_of_memory();
        return false;
    }
    if (con.backend->failed())
        con.failure = con_failure::hung_up;
    return !dead();
}

con_failure con_failed() { return con.failure; }

static bool start_backend(const con_backend *backend)
{
    try {
        if (!backend->start(con.screen))
            return false;
    } catch (const std::bad_alloc &) {
        // Whatever start took before memory ran out goes back.
        backend->abandon();
        out_of_memory();
        return false;
    }
    con.backend = backend;
    return true;
}

bool con_start()
{
    // Started already (a script's first call starts the console), it takes
    // nothing, so a failure stays.
    if (con.started)
        return con_is_terminal();
    con.failure = con_failure::none;
    con.started = true;
    reset_screen();
    if (!start_backend(&term_backend))
        start_backend(&con_headless_backend);
    register_exit_hook();
    return con_is_terminal();
}

void con_start_headless()
{
    con_end();
    bool hook = con.exit_hook;
    con = console_state();
    con.exit_hook = hook;
    con.headless_chosen = true;
    con.started = true;
    reset_screen();
    start_backend(&con_headless_backend);
}

bool con_is_terminal() { return con.backend->terminal; }

// Starts backend unless a terminal backend runs or headless was chosen.
static bool take(const con_backend *backend)
{
    if (con.backend->terminal || con.headless_chosen)
        return true;
    if (!start_backend(backend))
        return false;
    register_exit_hook();
    return true;
}

bool con_take()
{
    con.failure = con_failure::none;
    if (!con.started)
        return con_start();
    return take(&term_backend);
}

bool con_take_guest()
{
    con.failure = con_failure::none;
    if (!con.started) {
        con.started = true;
        reset_screen();
    }
    return take(&guest_backend);
}

void con_size(int *columns, int *rows)
{
    ensure_started();
    *columns = con_columns;
    *rows = con_rows;
    try {
        con.backend->size(columns, rows);
    } catch (const std::bad_alloc &) {
        out_of_memory();
    }
}

void con_size_to_take(int *columns, int *rows)
{
    if (con.started && (con.backend->terminal || con.headless_chosen)) {
        con_size(columns, rows);
        return;
    }
    *columns = con_columns;
    *rows = con_rows;
    term_size_now(columns, rows);
}

void con_end()
{
    const con_backend *ending = con.backend;
    if (!dead() && ending->failed())
        con.failure = con_failure::hung_up;
    con.backend = &con_headless_backend;
    try {
        ending->end();
    } catch (const std::bad_alloc &) {
        // A guest's repaint of the host's cells could not get memory: the
        // terminal goes back all the same.
        ending->abandon();
        out_of_memory();
    }
}

void con_end_hung_up()
{
    con_end();
    // Ignored or caught, SIGHUP now does what it does by default.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
    sigset_t hang_up;
    sigemptyset(&hang_up);
    sigaddset(&hang_up, SIGHUP);
    sigprocmask(SIG_UNBLOCK, &hang_up, nullptr);
    raise(SIGHUP);
    _exit(128 + SIGHUP); // not reached
}

uint8_t *con_screen_memory()
{
    ensure_started();
    return con.screen;
}

int con_video_mode()
{
    ensure_started();
    return con.backend->video_mode();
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

static con_glyph *glyph(int screen_column, int screen_row)
{
    return &con.glyphs[(screen_row - 1) * con_columns + (screen_column - 1)];
}

static void scroll_window_up()
{
    int width = con.right - con.left + 1;
    for (int r = con.top; r < con.bottom; ++r) {
        std::memmove(cell(con.left, r), cell(con.left, r + 1), 2 * width);
        std::memmove(glyph(con.left, r), glyph(con.left, r + 1), sizeof(con_glyph) * width);
    }
    for (int c = con.left; c <= con.right; ++c) {
        cell(c, con.bottom)[0] = ' ';
        cell(c, con.bottom)[1] = static_cast<uint8_t>(con.attr);
        *glyph(c, con.bottom) = con_glyph();
    }
}

static void next_row()
{
    if (con.row < con.bottom - con.top + 1)
        ++con.row;
    else
        scroll_window_up();
}

static void store_character(uint8_t character)
{
    uint8_t *target = cell(con.left + con.column - 1, con.top + con.row - 1);
    target[0] = character;
    target[1] = static_cast<uint8_t>(con.attr);
    *glyph(con.left + con.column - 1, con.top + con.row - 1) = con_glyph();
    if (++con.column > con.right - con.left + 1) {
        con.column = 1;
        next_row();
    }
}

static void put_one(uint8_t character)
{
    switch (character) {
    case 7:
        serve([] { con.backend->bell(); });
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

static void write_each(const char *text, void (*put)(uint8_t))
{
    ensure_started();
    for (const char *p = text; *p; ++p)
        put(static_cast<uint8_t>(*p));
}

void con_put(int character)
{
    ensure_started();
    put_one(static_cast<uint8_t>(character));
}

void con_write(const char *text) { write_each(text, put_one); }

void con_put_glyph(int character)
{
    ensure_started();
    store_character(static_cast<uint8_t>(character));
}

void con_write_glyphs(const char *text) { write_each(text, store_character); }

void con_want_chars(bool on)
{
    con.want_chars = on;
    if (!on)
        con.typed_chars.clear();
}

bool con_wants_chars() { return con.want_chars; }

void con_queue_char(char32_t c)
{
    if (con.typed_chars.size() < 256)
        con.typed_chars.push_back(c);
}

char32_t con_typed_char()
{
    if (con.typed_chars.empty())
        return 0;
    char32_t c = con.typed_chars.front();
    con.typed_chars.pop_front();
    return c;
}

con_glyph *con_glyph_plane()
{
    ensure_started();
    return con.glyphs;
}

// The byte that stands for c in screen memory: its code page 437 byte, or
// '?' for a character code page 437 lacks.
static uint8_t stand_in(char32_t c)
{
    int byte = cp437_byte(c);
    return byte > 0 ? static_cast<uint8_t>(byte) : '?';
}

void con_put_char(char32_t base, const char32_t *marks, int mark_count)
{
    ensure_started();
    int width = con.right - con.left + 1;
    bool wide = unicode_columns(base) == 2 && width >= 2;
    if (wide && con.column == width) {
        int pad_column = con.left + con.column - 1, pad_row = con.top + con.row - 1;
        store_character(' ');
        glyph(pad_column, pad_row)->base = con_wrap_pad;
    }
    int column = con.left + con.column - 1, row = con.top + con.row - 1;
    store_character(stand_in(base));
    con_glyph *g = glyph(column, row);
    g->base = base;
    for (int i = 0; i < mark_count && i < 2; ++i)
        g->marks[i] = marks[i];
    if (wide) {
        int right_column = con.left + con.column - 1, right_row = con.top + con.row - 1;
        store_character(' ');
        glyph(right_column, right_row)->base = con_right_half;
    }
}

// Calls each(glyph) for the glyphs of the rectangle that lie on the screen,
// row by row.
template <typename Each> static void each_glyph(int left, int top, int right, int bottom, Each each)
{
    for (int r = top < 1 ? 1 : top; r <= bottom && r <= con_rows; ++r)
        for (int c = left < 1 ? 1 : left; c <= right && c <= con_columns; ++c)
            each(glyph(c, r));
}

int con_count_glyphs(int left, int top, int right, int bottom)
{
    ensure_started();
    int count = 0;
    each_glyph(left, top, right, bottom, [&count](const con_glyph *g) { count += g->base != 0; });
    return count;
}

void con_save_glyphs(int left, int top, int right, int bottom, con_glyph *buffer)
{
    ensure_started();
    each_glyph(left, top, right, bottom, [&buffer](const con_glyph *g) { *buffer++ = *g; });
}

void con_restore_glyphs(int left, int top, int right, int bottom, const con_glyph *buffer)
{
    ensure_started();
    each_glyph(left, top, right, bottom, [&buffer](con_glyph *g) { *g = buffer ? *buffer++ : con_glyph(); });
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
    std::vector<char> large;
    try {
        large.resize(static_cast<size_t>(length) + 1);
    } catch (const std::bad_alloc &) {
        // As much as fits in the small buffer, which vsnprintf ended.
        con_write(small);
        return static_cast<int>(std::strlen(small));
    }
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
            *glyph(c, r) = con_glyph();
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
                *glyph(c, r) = con_glyph();
                buffer += 2;
            }
}

// Shows screen memory; nothing once the device failed. True when the device
// still serves after it.
static bool draw()
{
    return serve(
        [] { con.backend->draw(con.screen, con.left + con.column - 1, con.top + con.row - 1, con.cursor_shape); });
}

void con_flush()
{
    ensure_started();
    draw();
}

void con_repaint()
{
    ensure_started();
    if (con.backend->repaint && serve([] { con.backend->repaint(); }))
        draw();
}

// ---- Keys, time, sound: every wait shows the screen first ----

// A failed device gives Esc, no key waiting, and no wait: every loop that
// reads keys until Esc ends by itself, and none polls a dead device.

int con_read_key()
{
    ensure_started();
    int key = 27;
    if (draw() && serve([&key] { key = con.backend->read_key(); }))
        return key;
    return 27;
}

static bool key_waiting(int timeout_ms)
{
    ensure_started();
    bool waiting = false;
    return draw() && serve([&] { waiting = con.backend->key_waiting(timeout_ms); }) && waiting;
}

bool con_key_waiting() { return key_waiting(key_poll_wait_ms); }

bool con_key_ready() { return key_waiting(0); }

void con_wait_input(bool mouse, bool wake)
{
    ensure_started();
    int descriptor = wake ? con.wake : -1;
    if (draw())
        serve([mouse, descriptor] { con.backend->wait_input(mouse, descriptor); });
}

void con_set_wake(int descriptor) { con.wake = descriptor; }

bool con_wake_ready()
{
    if (con.wake < 0)
        return false;
    pollfd p = {con.wake, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void con_delay(unsigned milliseconds)
{
    ensure_started();
    if (draw())
        serve([milliseconds] { con.backend->delay(milliseconds); });
}

void con_tone_on(unsigned hertz)
{
    ensure_started();
    serve([hertz] { con.backend->tone_on(hertz); });
}

void con_tone_off()
{
    ensure_started();
    serve([] { con.backend->tone_off(); });
}

// ---- Interrupt requests ----

// On a failed device there is no mouse to reset, and no button is held.
static void mouse_driver(con_registers *regs)
{
    switch (regs->ax) {
    case 0: {
        int count = 0;
        serve([&count] { count = con.backend->mouse_reset(); });
        regs->ax = count > 0 ? 0xFFFF : 0;
        regs->bx = static_cast<uint16_t>(count);
        break;
    }
    case 1:
    case 2:
        serve([regs] { con.backend->mouse_pointer(regs->ax == 1); });
        break;
    case 3: {
        int buttons = 0;
        uint16_t x = regs->cx, y = regs->dx;
        if (draw() && serve([&] { buttons = con.backend->mouse_read(&x, &y); })) {
            regs->cx = x;
            regs->dx = y;
        }
        regs->bx = static_cast<uint16_t>(buttons);
        break;
    }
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

} // namespace qs
