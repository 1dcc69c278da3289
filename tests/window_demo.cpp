// A small program for checking the window library in a real terminal: a
// shaded screen, a help-sized window with title, footer and shadow, message
// boxes on demand, and the codes that input_get gives for keys and clicks.
//   m       message boxes "No Help Available" until the next key
//   Esc     (or a right click) ends the program
// Every other key and every left click is shown inside the window.
#include <cstdio>

#include "screen/console.h"
#include "screen/keys.h"
#include "screen/label.h"
#include "screen/mouse.h"
#include "screen/window.h"
#include "screen/zones.h"
#include "screen/zones_internal.h"

using namespace qs;

// Clicks are kept only while there is a zone; one zone over the whole screen
// keeps them (opening a window with the mouse in use empties the list).
static void keep_clicks() { zone_add("screen", -80, 80, -25, 25); }

static void show_line(int row, const char *text)
{
    con_goto(2, row);
    con_printf("%-64s", text);
}

int main()
{
    con_start();
    int buttons = mouse_init();
    win_init(0x17, 0xB0); // light shade, grey on blue
    win_set_explode(1);
    win_open(5, 3, 74, 22, 15, 1, 1);
    con_text_color(14);
    win_title(" Help ");
    win_footer(" Window demo ");
    con_text_color(15);
    show_line(2, "m: message box until the next key, Esc: end");
    char line[80];
    std::snprintf(line, sizeof line, "mouse buttons: %d", buttons);
    show_line(4, line);
    if (mouse_in_use()) {
        keep_clicks();
        mouse_show();
    }

    for (;;) {
        int code = input_get();
        if (code == input_none)
            continue;
        if (code == input_esc)
            break;
        if (code == 'm') {
            do
                win_message(0, 10, "No Help Available");
            while (!con_key_waiting());
            input_get(); // the key that ended the messages
            if (mouse_in_use())
                keep_clicks();
            show_line(6, "messages done");
            continue;
        }
        if (code == input_click && zone_first())
            std::snprintf(line, sizeof line, "click at %d,%d", zone_last_click().column, zone_last_click().row);
        else
            std::snprintf(line, sizeof line, "key %d", code);
        show_line(6, line);
    }

    if (mouse_in_use())
        mouse_hide();
    win_close();
    con_end();
    std::printf("window demo done\n");
    return 0;
}
