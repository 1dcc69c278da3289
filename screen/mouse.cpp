// The mouse driver (interrupt 33h through the console), hot zones and the
// merged input of mouse and keyboard.
#include "screen/mouse.h"

#include <cstring>

#include "format/alloc.h"
#include "screen/console.h"
#include "screen/label.h"
#include "screen/window.h"

namespace qs {

namespace {

enum class button_state { idle, left_held, right_held };

struct mouse_state {
    bool pointer_shown = false;
    button_state buttons = button_state::idle;
};

mouse_state mouse;

constexpr int label_room = sizeof(hot_zone::label) - 1;

} // namespace

static con_registers mouse_request(uint16_t function)
{
    con_registers regs = {function, 0, 0, 0};
    con_interrupt(0x33, &regs);
    return regs;
}

void mouse_reset()
{
    mouse = mouse_state();
}

int mouse_init()
{
    con_registers regs = mouse_request(0);
    if (regs.bx >= 1 && regs.bx <= 3) {
        mouse_in_use = 1;
        return regs.bx;
    }
    mouse_in_use = 0;
    return 0;
}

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

void zone_add(const char *label, int first_column, int last_column, int first_row, int last_row)
{
    auto *zone = static_cast<hot_zone *>(alloc_get(sizeof(hot_zone)));
    if (!zone) {
        win_message(0, 10, "Memory Allocation Error");
        con_fatal("Memory Allocation Error\n");
    }
    std::memset(zone->label, 0, sizeof zone->label);
    if (label)
        std::strncpy(zone->label, label, label_room);
    zone->first_column = static_cast<int16_t>(first_column);
    zone->first_row = static_cast<int16_t>(first_row);
    zone->last_column = static_cast<int16_t>(last_column);
    zone->last_row = static_cast<int16_t>(last_row);
    zone->click_column = 0;
    zone->click_row = 0;
    zone->next = zone_first();
    zone_set_first(zone);
}

hot_zone *zone_hit()
{
    hot_zone *zone = zone_first();
    if (!zone)
        return nullptr;
    int column = zone->click_column;
    int row = zone->click_row;
    for (; zone; zone = zone->next)
        if (zone->first_column <= column && column <= zone->last_column && zone->first_row == row)
            return zone;
    return nullptr;
}

// A click inside the top window (its shadow included) is kept relative to it:
// the column from 0 at the first cell inside the frame, the row from 0 at the
// top frame line. Elsewhere it is kept in screen cells.
static void record_click(int column, int row)
{
    hot_zone *first = zone_first();
    if (!first)
        return;
    const popup_window *w = win_top();
    if (w && w->left <= column && column <= w->outer_right && w->top <= row && row <= w->outer_bottom) {
        column = column - w->left - 1;
        row = row - w->top;
    }
    first->click_column = static_cast<int16_t>(column);
    first->click_row = static_cast<int16_t>(row);
}

int input_get()
{
    if (mouse_in_use) {
        int16_t column = 0, row = 0;
        int buttons = mouse_read(&column, &row);
        if (buttons == 2) {
            mouse.buttons = button_state::right_held;
            return input_none;
        }
        if (mouse.buttons == button_state::right_held && buttons == 0) {
            mouse.buttons = button_state::idle;
            return input_esc;
        }
        if (buttons == 1) {
            mouse.buttons = button_state::left_held;
        } else if (buttons == 0 && mouse.buttons == button_state::left_held) {
            mouse.buttons = button_state::idle;
            record_click(column, row);
            return input_click;
        }
    }
    // Every key waiting is taken; only the last one counts.
    int code = input_none;
    while (con_key_waiting()) {
        code = con_read_key();
        if (code == 0)
            code = con_read_key() | 0x80;
    }
    return code;
}

} // namespace qs
