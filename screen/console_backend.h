// The interface between the console (console.cpp) and its backends. The console
// chooses a backend once, when it starts, and from then on reaches the platform
// only through these functions; it never asks which backend runs. A backend is
// one file defining one con_backend object: term_backend (terminal.cpp, the
// program owns the terminal) and con_headless_backend (headless.cpp, no
// terminal). Only the console and the backends include this header.
#pragma once
#include <cstdint>

namespace qs {

// Screen coordinates are 1-based; screen is the console's screen memory
// (con_screen_bytes bytes, laid out as console.h says). The console calls a
// backend's functions only after its start succeeded and until its end, with
// one exception: the headless backend works without start too (start only
// resets it), so the console can fall back to it at any time. The console
// calls draw on con_flush and before every function that may wait (read_key,
// key_waiting, wait_input, delay, mouse_read). Only start can fail; the
// others leave undone what the device cannot do and give the answer stated
// for that case. A device that stops serving the program (a terminal that
// hangs up) says so through failed; the console then calls nothing that
// reads, waits or draws until the next start. Any function but abandon may
// throw std::bad_alloc (a terminal backend's buffers); the console catches it.
struct con_backend {
    // True when the screen is shown on a terminal (con_is_terminal()).
    bool terminal;
    // Takes the device and puts the backend's own state at its start values.
    // The console has blanked screen before; a backend may load into it what
    // the device already shows. False when the device cannot be had: nothing
    // is changed then, and the console takes the next backend.
    bool (*start)(uint8_t *screen);
    // Gives the device back exactly as start found it. Safe to call more than
    // once. The console switches to the headless backend before it calls end,
    // so console calls made afterwards (at exit, after a fatal error) work.
    void (*end)();
    // Shows screen with the cursor at (cursor_column, cursor_row) in
    // cursor_shape (hidden when the 0x2000 bit is set or its first scan line
    // is below its last). Sends only what differs from what is shown; a
    // backend with nothing to show does nothing.
    void (*draw)(const uint8_t *screen, int cursor_column, int cursor_row, int cursor_shape);
    // True when a key byte is there to be read; otherwise it may wait up to
    // timeout_ms for one, and gives false when none came. A backend whose
    // read_key never waits may answer true with nothing there, so that a
    // polling loop ends (headless does after 100 empty polls in a row).
    bool (*key_waiting)(int timeout_ms);
    // The next key byte, waiting for one: 0 then the scan code for an extended
    // key. With no input left to come (a hung-up terminal, an empty script)
    // it gives Esc (27) at once.
    int (*read_key)();
    // Waits until a key byte can be read, or (with mouse set) a mouse button
    // change waits to be read, or something else may want the program: its
    // own timers (an Esc whose sequence is over, mouse reporting to turn
    // off), a resize, a resume, a hang-up, or input on wake_descriptor (-1:
    // none), which it does not read. Returns at once when one of these is
    // already there; may return with nothing there. A backend whose read_key
    // never waits returns at once.
    void (*wait_input)(bool mouse, int wake_descriptor);
    // Lets milliseconds pass (headless: on its virtual clock), taking in
    // input meanwhile.
    void (*delay)(unsigned milliseconds);
    void (*bell)();
    // A tone from tone_on until tone_off (a terminal has no pitch of its own:
    // it rings the bell once).
    void (*tone_on)(unsigned hertz);
    void (*tone_off)();
    // 3 for colour, 7 for monochrome.
    int (*video_mode)();
    // The mouse driver. mouse_reset gives the button count, 0 when there is no
    // mouse.
    int (*mouse_reset)();
    void (*mouse_pointer)(bool shown);
    // The oldest button change not yet read, or the current state when there is
    // none: buttons (bit 0 left, bit 1 right, bit 2 middle) as the result, the
    // position in pixels, 8 to a cell, in *x_pixels and *y_pixels.
    int (*mouse_read)(uint16_t *x_pixels, uint16_t *y_pixels);
    // The device's size in cells now (a terminal can be resized at any time).
    void (*size)(int *columns, int *rows);
    // end for when memory ran out (start or end threw std::bad_alloc): gives
    // the device back with what needs no memory, modes, cursor and screen as
    // start found them; a host's cells are not repainted. Safe to call more
    // than once, and after end.
    void (*abandon)();
    // True once the device stopped serving the program since start: the
    // terminal hung up, or a read, a poll or a write failed for good. It
    // stays so until the next start; meanwhile read_key gives Esc at once,
    // key_waiting false, wait_input and delay return at once, and nothing is
    // drawn.
    bool (*failed)();
    // What the device shows is no longer to be trusted (the user asks for
    // the screen anew): the next draw sends every cell. nullptr for a
    // backend with nothing to show.
    void (*repaint)();
};

} // namespace qs

// A backend file defines the functions above as statics of the same names,
// then its object:
//     const con_backend term_backend = {.terminal = true, QS_CON_BACKEND_FUNCTIONS};
#define QS_CON_BACKEND_FUNCTIONS                                                                                       \
    .start = start, .end = end, .draw = draw, .key_waiting = key_waiting, .read_key = read_key,                        \
    .wait_input = wait_input, .delay = delay, .bell = bell, .tone_on = tone_on, .tone_off = tone_off,                  \
    .video_mode = video_mode, .mouse_reset = mouse_reset, .mouse_pointer = mouse_pointer, .mouse_read = mouse_read,    \
    .size = size, .abandon = abandon, .failed = failed, .repaint = repaint
