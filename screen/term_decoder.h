// The key decoder: bytes from the terminal to PC keys and mouse reports. A pure
// function over bytes; the tty module feeds it whatever it has read so far.
// Characters typed in UTF-8 are decoded by format/utf8.h and become their
// code page 437 bytes (format/cp437.h).
#pragma once
#include <cstddef>
#include <cstdint>

namespace qs {

enum term_input_kind {
    term_input_ignored,  // bytes taken that mean nothing to us
    term_input_key,      // an ASCII key: code
    term_input_extended, // a PC key with an extended code: 0, then code (the scan code)
    term_input_mouse,    // a mouse report
    term_input_char,     // a character code page 437 lacks: code is its code point
};

enum term_mouse_action { term_mouse_press, term_mouse_release, term_mouse_motion };

struct term_input {
    term_input_kind kind = term_input_ignored;
    int code = 0;
    term_mouse_action action = term_mouse_motion;
    int button = 0;          // press or release: 1 left, 2 right, 4 middle; 7 for a release of any
    int column = 0, row = 0; // mouse cell, 1-based
};

// Decodes the first input in bytes[0, length). Returns the number of bytes it
// takes (at least 1 when length > 0), or 0 when the bytes so far begin a
// sequence that more bytes could complete. With complete set (no more bytes
// came in time), it never returns 0: a lone Esc is the Esc key and an
// unfinished sequence is dropped. utf8: the terminal sends UTF-8, and a
// character that code page 437 has arrives as its byte, any other printable
// one as term_input_char.
size_t term_decode(const uint8_t *bytes, size_t length, bool complete, bool utf8, term_input *input);

} // namespace qs
