// The LZW encoder's inner workings (format/lzw.h), for tests: they reach
// into the state of the encoder that lzw_encoder_open opened. Only the tests'
// build (QS_TESTING) has them.
#pragma once
#include <cstdint>

namespace qs {

#if defined(QS_TESTING)
// Appends the low 12 bits of code to the output, after the codes of the
// bytes added so far. Code bytes reach the output at the latest at
// lzw_end_topic or lzw_encoder_close.
void lzw_put_code(int code);
// Codes assigned in the current topic so far: 256 at its start, 4095 when full.
int lzw_next_code();
// The string a code below lzw_next_code() stands for: its prefix code in the
// low 12 bits, its last byte above them.
uint32_t lzw_code_entry(int code);
// Topics begun with lzw_begin_topic so far (wrapping): a new topic's codes
// are new strings.
uint32_t lzw_topics_begun();
#endif

} // namespace qs
