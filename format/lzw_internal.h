// The LZW encoder's inner workings (format/lzw.h), for tests: they reach
// into the state of the encoder that lzw_encoder_open opened.
#pragma once

namespace qs {

// Appends the low 12 bits of code to the output, after the codes of the
// bytes added so far. Code bytes reach the output at the latest at
// lzw_end_topic or lzw_encoder_close.
void lzw_put_code(int code);
// The probe: the slot that holds (prefix, byte) or the empty slot where it
// would go, 0 to 5020.
int lzw_find_slot(int prefix, int byte);
// Codes assigned in the current topic so far: 256 at its start, 4095 when full.
int lzw_next_code();

} // namespace qs
