// The mouse driver (interrupt 33h through the console) and the merged input
// of mouse and keyboard.
#include "screen/mouse.h"

#include "screen/console.h"
#include "screen/keys.h"
#include "screen/mouse_internal.h"
#include "screen/zones.h"

namespace qs {

namespace {

enum class button_state { idle, left_held, right_held };

struct mouse_state {
    bool in_use = false;
    bool pointer_shown = false;
    button_state buttons = button_state::idle;
};

mouse_state mouse;

} // namespace

static con_registers mouse_request(uint16_t function)
{
    con_registers regs = {function, 0, 0, 0};
    con_interrupt(0x33, &regs);
    return regs;
}

int mouse_init()
{
    con_registers regs = mouse_request(0);
    if (regs.bx >= 1 && regs.bx <= 3) {
        mouse.in_use = true;
        return regs.bx;
    }
    mouse.in_use = false;
    return 0;
}

bool mouse_in_use() { return mouse.in_use; }

void mouse_stop() { mouse.in_use = false; }

void mouse_show()
{
    if (!mouse.pointer_shown) {
        mouse_request(1);
        mouse.pointer_shown = true;
    }
}

void mouse_hide()
{
    if (mouse.pointer_shown) {
        mouse_request(2);
        mouse.pointer_shown = false;
    }
}

int mouse_read(int16_t *column, int16_t *row)
{
    con_registers regs = mouse_request(3);
    if (column)
        *column = static_cast<int16_t>(regs.cx / 8 + 1);
    if (row)
        *row = static_cast<int16_t>(regs.dx / 8 + 1);
    return regs.bx;
}

// A console whose device failed (a terminal that hung up) gives Esc, so
// that every loop of the display ends by itself: true then, with input_esc
// in *code.
static bool device_gone(int *code)
{
    if (con_failed() == con_failure::none)
        return false;
    *code = input_esc;
    return true;
}

// The mouse's part of input_get, input_wait and input_next. true when the
// mouse decides what this call gives, in *code: input_none while the right
// button is held (keys wait), input_esc for a right click, input_click for a
// left click.
static bool mouse_input(int *code)
{
    if (!mouse.in_use)
        return false;
    int16_t column = 0, row = 0;
    int buttons = mouse_read(&column, &row);
    // A button held when the terminal hung up was never let go.
    if (device_gone(code)) {
        mouse.buttons = button_state::idle;
        return true;
    }
    if (buttons == 2) {
        mouse.buttons = button_state::right_held;
        *code = input_none;
        return true;
    }
    if (mouse.buttons == button_state::right_held && buttons == 0) {
        mouse.buttons = button_state::idle;
        *code = input_esc;
        return true;
    }
    if (buttons == 1) {
        mouse.buttons = button_state::left_held;
    } else if (buttons == 0 && mouse.buttons == button_state::left_held) {
        mouse.buttons = button_state::idle;
        zone_record_click(column, row);
        *code = input_click;
        return true;
    }
    return false;
}

// One key from the keyboard: an extended key as its scan code + 128.
static int read_one_key(bool *extended)
{
    int code = con_read_key();
    *extended = code == 0;
    if (code == 0)
        code = con_read_key() | 0x80;
    return code;
}

// input_get's work; key_there says whether a key can be read.
static int next_input(bool (*key_there)())
{
    int code = input_none;
    if (device_gone(&code) || mouse_input(&code))
        return code;
    // Every key waiting is taken; only the last one counts.
    bool extended;
    while (key_there())
        code = read_one_key(&extended);
    // Half an extended key, cut by a hang-up, is no key.
    device_gone(&code);
    return code;
}

int input_get() { return next_input(con_key_waiting); }

int input_wait(bool wake)
{
    for (;;) {
        // Looking for a key never waits here: the wait is con_wait_input's.
        if (int code = next_input(con_key_ready); code != input_none)
            return code;
        if (wake && con_wake_ready())
            return input_woken;
        con_wait_input(mouse.in_use, wake);
    }
}

int input_next(bool *extended)
{
    *extended = false;
    for (;;) {
        int code = input_none;
        if (device_gone(&code))
            return code;
        if (mouse_input(&code) && code != input_none)
            return code;
        if (con_key_ready()) {
            code = read_one_key(extended);
            if (device_gone(&code))
                *extended = false;
            return code;
        }
        con_wait_input(mouse.in_use);
    }
}

#if defined(QS_TESTING)
// The module's reset, in the tests' build only.
void mouse_reset() { mouse = mouse_state(); }
#endif

} // namespace qs
