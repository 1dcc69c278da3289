// The headless backend: the script queue, the mouse driver's state, the
// counted bells and tones and the virtual clock, in one struct reset by start.
#include "screen/headless.h"

#include <deque>
#include <new>

#include "screen/console.h"
#include "screen/console_backend.h"

namespace qs {

namespace {

enum class event_kind { key, mouse, hang_up, no_memory };

struct script_event {
    event_kind kind;
    int code; // key byte, or mouse buttons
    uint16_t x, y;
};

struct headless_state {
    std::deque<script_event> script;
    int empty_polls = 0;
    int mouse_button_count = 0;
    bool pointer_shown = false;
    int mouse_buttons = 0;
    uint16_t mouse_x = 0, mouse_y = 0;
    int bells = 0;
    int tones = 0;
    int repaints = 0;
    unsigned long clock = 0;
    int columns = con_columns, rows = con_rows;
    bool hung_up = false; // a scripted hang-up was reached
};

headless_state headless;

// Empty polls after which a key-waiting test answers true, so that a program
// polling for a key that no script will bring ends instead of spinning.
constexpr int idle_polls_before_esc = 100;

} // namespace

static bool next_is(event_kind kind) { return !headless.script.empty() && headless.script.front().kind == kind; }

static bool mouse_event_next() { return next_is(event_kind::mouse); }

static void apply_next_mouse_event()
{
    const script_event &event = headless.script.front();
    headless.mouse_buttons = event.code;
    headless.mouse_x = event.x;
    headless.mouse_y = event.y;
    headless.script.pop_front();
}

// A hang-up or a failed allocation at the head of the script happens when
// the program next looks for input: the hang-up stays until the next start,
// the failed allocation is thrown once.
static void apply_failure()
{
    if (next_is(event_kind::no_memory)) {
        headless.script.pop_front();
        throw std::bad_alloc();
    }
    if (next_is(event_kind::hang_up)) {
        headless.script.pop_front();
        headless.hung_up = true;
    }
}

// Mouse states at the head of the script happen while a key read waits.
static void apply_leading_mouse_events()
{
    while (mouse_event_next())
        apply_next_mouse_event();
    apply_failure();
}

// ---- The backend ----

static bool start(uint8_t *)
{
    headless = headless_state();
    return true;
}

static void end() {}

static void draw(const uint8_t *, int, int, int) {}

static void size(int *columns, int *rows)
{
    *columns = headless.columns;
    *rows = headless.rows;
}

static bool key_waiting(int)
{
    apply_failure();
    if (headless.hung_up)
        return false;
    if (next_is(event_kind::key)) {
        headless.empty_polls = 0;
        return true;
    }
    if (++headless.empty_polls >= idle_polls_before_esc) {
        headless.empty_polls = 0;
        apply_leading_mouse_events();
        return true;
    }
    return false;
}

static int read_key()
{
    headless.empty_polls = 0;
    apply_leading_mouse_events();
    if (headless.script.empty() || headless.hung_up)
        return 27;
    int code = headless.script.front().code;
    headless.script.pop_front();
    return code;
}

// The script is all the input there is, and there already.
static void wait_input(bool, int) { apply_failure(); }

static void delay(unsigned milliseconds)
{
    apply_failure();
    if (!headless.hung_up)
        headless.clock += milliseconds;
}

static void bell() { ++headless.bells; }

static void tone_on(unsigned) { ++headless.tones; }

static void tone_off() {}

static int video_mode() { return 3; }

static int mouse_reset() { return headless.mouse_button_count; }

static void mouse_pointer(bool shown) { headless.pointer_shown = shown; }

static int mouse_read(uint16_t *x_pixels, uint16_t *y_pixels)
{
    if (mouse_event_next())
        apply_next_mouse_event();
    apply_failure();
    if (headless.hung_up)
        headless.mouse_buttons = 0;
    *x_pixels = headless.mouse_x;
    *y_pixels = headless.mouse_y;
    return headless.mouse_buttons;
}

static void abandon() {}

static bool failed() { return headless.hung_up; }

static void repaint() { ++headless.repaints; }

const con_backend con_headless_backend = {.terminal = false, QS_CON_BACKEND_FUNCTIONS};

// ---- Scripting and inspection ----

static void script_push(event_kind kind, int code, int x, int y)
{
    con_start(); // a script before any other console call starts the console
    headless.empty_polls = 0;
    headless.script.push_back({kind, code, static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
}

void con_script_key(int code) { script_push(event_kind::key, code & 0xFF, 0, 0); }

void con_script_extended(int scan)
{
    script_push(event_kind::key, 0, 0, 0);
    script_push(event_kind::key, scan & 0xFF, 0, 0);
}

void con_script_char(char32_t c)
{
    con_script_extended(con_char_scan);
    con_queue_char(c);
}

void con_script_text(const char *text)
{
    for (const char *p = text; *p; ++p)
        con_script_key(static_cast<uint8_t>(*p));
}

void con_script_mouse(int buttons, int x_pixels, int y_pixels)
{
    script_push(event_kind::mouse, buttons, x_pixels, y_pixels);
}

void con_script_hang_up() { script_push(event_kind::hang_up, 0, 0, 0); }

void con_script_no_memory() { script_push(event_kind::no_memory, 0, 0, 0); }

void con_headless_mouse_buttons(int count)
{
    con_start();
    headless.mouse_button_count = count;
}

void con_headless_size(int columns, int rows)
{
    con_start();
    headless.columns = columns;
    headless.rows = rows;
}

bool con_headless_pointer_shown() { return headless.pointer_shown; }
int con_headless_bell_count() { return headless.bells; }
int con_headless_tone_count() { return headless.tones; }
int con_headless_repaint_count() { return headless.repaints; }
unsigned long con_headless_clock() { return headless.clock; }
std::size_t con_headless_pending() { return headless.script.size(); }

} // namespace qs
