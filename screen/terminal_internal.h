// What the guest backend (guest.cpp) shares of the terminal backend: the
// same tty, raw mode, input, mouse and signal handling, taken without
// switching screens; the rest of its functions are term_backend's own.
#pragma once
#include <string>

namespace qs {

// Takes /dev/tty as term_backend's start does. With guest_restore set it
// takes it as a guest: no screen switch and no clear; guest_enter is sent
// once raw mode is set (and again on resume), guest_restore after the modes
// are reset on every way out (end, exit, fatal signals, suspend). Fails as
// that start does, changing nothing. term_backend's end gives it back.
bool term_tty_take(const char *guest_enter, const char *guest_restore);
// What term_backend's end does without memory to spare (its abandon): the
// modes put back, mouse reporting off, the cursor shown, the screen given
// back, signal handlers removed and the tty closed, with the bytes and calls
// the signal handlers use. Safe to call more than once.
void term_tty_abandon();
// Sends bytes to the terminal while it is taken (not suspended); otherwise
// does nothing.
void term_tty_write(const std::string &bytes);
// True when the terminal was resized since it was taken.
bool term_tty_resized();

} // namespace qs
