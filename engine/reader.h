// Reading a help file: the viewer's topic index (the header's topic records,
// newest first), lookups by name in any case, and the LZW decoder that expands
// one topic's code stream into the help display's text buffer.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>

#include "format/topic_index.h"

namespace qs {

// The help display's text buffer: a topic's text and at least one zero after it.
constexpr int help_text_size = 10000;
// The decoder's string stack; a string that does not fit is a broken stream.
constexpr int lzw_stack_size = 1000;

// Loads the topic records of the help file at path, dropping any index held
// before. 1 when the index was loaded (an empty one when the first record is
// the terminator). 0 when the file cannot be opened (no message), or when a
// record cannot be allocated or read whole before the terminator record:
// "Error Reading Header" in a message box, and the index is left empty.
int topic_index_load(const char *path);
// Frees every entry; the index is empty afterwards.
void topic_index_free();
// The newest entry (the last record of the file), or nullptr.
const topic_entry *topic_index_head();
// The offset of the topic named name, compared without regard to a-z case; of
// two records with the same name the later one in the file. Empty when no
// record carries the name (an empty name, or one of 20 characters or more,
// is never found).
std::optional<uint32_t> topic_find(const char *name);

enum class lzw_result {
    expanded,  // the text is in the buffer
    no_tables, // "Unable to Allocate Table Space" was shown; the text is empty
    broken,    // the code stream is damaged; the text holds what came before
};

// Expands the topic whose stream starts at file's position into text
// (help_text_size bytes): all zeros first, then at most help_text_size - 1
// bytes of the topic; the rest of a longer topic is read and dropped. 1 when
// expanded, 0 when the tables cannot be allocated ("Unable to Allocate Table
// Space" shown, text empty, nothing read). A broken stream (a code above the
// next free code, a string longer than the string stack) ends the program:
// terminal restored, "Fatal error during code expansion.\n" on standard
// output, status 1.
int lzw_expand_topic(std::FILE *file, uint8_t *text);
// The same expansion, reporting a broken stream by its result instead of
// ending the program (for the fuzz harness and tests). The bit reader is
// empty after every call.
lzw_result lzw_expand_topic_checked(std::FILE *file, uint8_t *text);
// The next 12-bit code of file. Bytes past the end of the file count as 0xFF,
// so a cut stream still reaches an end code. After the end code the reader
// drops whatever it read beyond it and starts empty.
int lzw_get_code(std::FILE *file);
// Empties the bit reader (tests; each expansion leaves it empty anyway).
void lzw_reader_reset();
// During an expansion: writes the string of code backwards from at (its last
// byte first) and returns the position of its first byte. nullptr when code
// is not a byte and not an entry of this expansion, or when its string would
// run past the end of the string stack; nothing is written past it.
uint8_t *lzw_code_string(uint8_t *at, int code);

} // namespace qs
