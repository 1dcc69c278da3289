// The decoder's steps, for the fuzz harness and tests, and the reader's reset.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/result.h"

namespace qs {

// Expands the stream at file's position into text, which holds room bytes:
// the text's first room bytes go there, the rest is read and dropped, and
// nothing else of text is touched (no zero is added). *length, when given,
// gets the whole text's length, dropped bytes included (0 on no_memory; on
// broken or damaged, the length of what came before). Results as
// lzw_expand_topic's. The bit reader is empty after every call.
help_result lzw_expand_stream(std::FILE *file, uint8_t *text, std::size_t room, std::size_t *length);
// lzw_expand_stream for a stream held in memory, for search, which expands
// every topic of a file at once: stream[0, size) is the file from the
// topic's offset to its end (bytes past size count as 0xFF, as past the end
// of a file). The whole text goes to text, which holds capacity bytes;
// *length gets its length (bytes after it may have been written over). Gives
// the text lzw_expand_stream gives and finds a stream broken exactly where it
// does, without its tables from the allocation seam or its bit reader.
// too_long when the text would pass capacity: text then holds its first
// bytes and *length is unspecified.
enum class lzw_memory_result { expanded, broken, too_long };
lzw_memory_result lzw_expand_memory(const uint8_t *stream, std::size_t size, uint8_t *text, std::size_t capacity,
                                    std::size_t *length);
// The next 12-bit code of file. Bytes past the end of the file count as 0xFF,
// so a cut stream still reaches an end code. After the end code the reader
// drops whatever it read beyond it and starts empty.
int lzw_get_code(std::FILE *file);
#if defined(QS_TESTING)
// No topic index and an empty bit reader, as at start. Tests' build only.
void reader_reset();
#endif

} // namespace qs
