// A small program for checking the console's terminal backend in a real
// terminal (the terminal end-to-end tests run it in tmux):
//   console_demo keys LOG    logs every key read (con_read_key), one a line; q ends
//   console_demo poll LOG    the same, polling con_key_waiting
//   console_demo wait LOG    the same, sleeping in con_wait_input between looks
//                            (con_key_ready) as the help display does
//   console_demo mouse LOG   logs the mouse driver's reset and every state read
//                            ("b buttons x y"), and keys ("k code"); q ends
//   console_demo mouse-wait LOG  the same, sleeping in con_wait_input between
//                            looks
//   console_demo glyphs      all 256 characters and a band of colours; a key ends
//   console_demo crash       waits for a key, then crashes (SIGSEGV)
// Every mode draws a frame and a title first, so the screen can be checked.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "screen/console.h"

using namespace qs;

static FILE *log_file;

static void log_line(const char *text)
{
    if (log_file) {
        std::fprintf(log_file, "%s\n", text);
        std::fflush(log_file);
    }
}

static void frame(const char *title)
{
    con_set_attr(0x17);
    con_clear();
    uint8_t *screen = con_screen_memory();
    for (int column = 1; column <= 80; ++column) {
        screen[2 * (column - 1)] = 0xCD;
        screen[2 * (24 * 80 + column - 1)] = 0xCD;
    }
    screen[0] = 0xC9;
    screen[2 * 79] = 0xBB;
    screen[2 * (24 * 80)] = 0xC8;
    screen[2 * (24 * 80 + 79)] = 0xBC;
    con_goto(3, 1);
    con_set_attr(0x1E);
    con_write(title);
    con_set_attr(0x17);
}

static void show_code(const char *text)
{
    con_goto(3, 3);
    con_printf("%-40s", text);
}

enum class key_wait { read, poll, sleep };

static int keys(key_wait how)
{
    frame(how == key_wait::poll ? " keys (polling) " : how == key_wait::sleep ? " keys (waiting) " : " keys ");
    for (;;) {
        if (how == key_wait::poll) {
            while (!con_key_waiting()) {
            }
        } else if (how == key_wait::sleep) {
            while (!con_key_ready())
                con_wait_input(false);
        }
        int code = con_read_key();
        char text[32];
        std::snprintf(text, sizeof text, "%d", code);
        log_line(text);
        show_code(text);
        if (code == 'q')
            return 0;
    }
}

static int mouse(bool sleeping)
{
    frame(sleeping ? " mouse (waiting) " : " mouse ");
    con_registers regs = {0, 0, 0, 0};
    con_interrupt(0x33, &regs);
    char text[64];
    std::snprintf(text, sizeof text, "reset %d %d", regs.ax == 0xFFFF ? 1 : 0, regs.bx);
    log_line(text);
    show_code(text);
    regs = {1, 0, 0, 0};
    con_interrupt(0x33, &regs);
    int last_buttons = -1, last_x = -1, last_y = -1;
    for (;;) {
        regs = {3, 0, 0, 0};
        con_interrupt(0x33, &regs);
        if (regs.bx != last_buttons || (regs.bx && (regs.cx != last_x || regs.dx != last_y))) {
            last_buttons = regs.bx;
            last_x = regs.cx;
            last_y = regs.dx;
            std::snprintf(text, sizeof text, "b %d %d %d", regs.bx, regs.cx, regs.dx);
            log_line(text);
            show_code(text);
        }
        if (sleeping ? con_key_ready() : con_key_waiting()) {
            int code = con_read_key();
            std::snprintf(text, sizeof text, "k %d", code);
            log_line(text);
            show_code(text);
            if (code == 'q')
                break;
            if (code == 'h') { // hide the pointer: reports stop after a while
                regs = {2, 0, 0, 0};
                con_interrupt(0x33, &regs);
            }
        } else if (sleeping) {
            con_wait_input(true);
        }
    }
    regs = {2, 0, 0, 0};
    con_interrupt(0x33, &regs);
    return 0;
}

static int glyphs()
{
    frame(" glyphs ");
    uint8_t *screen = con_screen_memory();
    // Rows 3 to 10: 32 characters each, from 0 to 255, one blank between.
    for (int c = 0; c < 256; ++c) {
        int row = 3 + c / 32, column = 3 + 2 * (c % 32);
        screen[2 * ((row - 1) * 80 + column - 1)] = static_cast<uint8_t>(c);
        screen[2 * ((row - 1) * 80 + column - 1) + 1] = 0x1F;
    }
    // Row 12: the 16 foregrounds on black; row 13: the 8 backgrounds.
    for (int c = 0; c < 16; ++c) {
        int column = 3 + 3 * c;
        screen[2 * (11 * 80 + column - 1)] = 'A' + c;
        screen[2 * (11 * 80 + column - 1) + 1] = static_cast<uint8_t>(c);
        if (c < 8) {
            screen[2 * (12 * 80 + column - 1)] = 'a' + c;
            screen[2 * (12 * 80 + column - 1) + 1] = static_cast<uint8_t>(c << 4 | 15);
        }
    }
    con_goto(3, 15);
    con_write("Press any key");
    con_read_key();
    return 0;
}

static int crash()
{
    frame(" crash ");
    con_goto(3, 3);
    con_write("Press a key to crash");
    con_read_key();
    std::raise(SIGSEGV);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: console_demo keys|poll|wait|mouse|mouse-wait|glyphs|crash [LOG]\n", stderr);
        return 2;
    }
    if (argc > 2)
        log_file = std::fopen(argv[2], "w");
    if (!con_start()) {
        std::fputs("console_demo: no terminal\n", stderr);
        return 2;
    }
    const char *mode = argv[1];
    int status = 2;
    if (std::strcmp(mode, "keys") == 0)
        status = keys(key_wait::read);
    else if (std::strcmp(mode, "poll") == 0)
        status = keys(key_wait::poll);
    else if (std::strcmp(mode, "wait") == 0)
        status = keys(key_wait::sleep);
    else if (std::strcmp(mode, "mouse") == 0)
        status = mouse(false);
    else if (std::strcmp(mode, "mouse-wait") == 0)
        status = mouse(true);
    else if (std::strcmp(mode, "glyphs") == 0)
        status = glyphs();
    else if (std::strcmp(mode, "crash") == 0)
        status = crash();
    con_end();
    std::printf("console demo done\n");
    return status;
}
