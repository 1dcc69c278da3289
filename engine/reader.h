// Reading a help file: the viewer's topic index (the header's topic records,
// newest first), lookups by name in any case, and the LZW decoder that expands
// one topic's code stream into the help display's text buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "engine/result.h"
#include "format/topic_index.h"

namespace qs {

// Loads the topic records of the help file at path, dropping any index held
// before. ok when the index was loaded (an empty one when the first record is
// the terminator); cannot_open when the file cannot be opened; damaged when a
// record is cut short before the terminator record; no_memory when a record
// cannot be allocated. On failure the index is left empty.
help_result topic_index_load(const char *path);
// Frees every entry; the index is empty afterwards.
void topic_index_free();
// The kind of the file the index was last loaded from, read from its
// terminator record (cp437 before a load, and after a failed one).
text_kind topic_index_kind();
// The newest entry (the last record of the file), or nullptr.
const topic_entry *topic_index_head();
// The offset of the topic named name, compared without regard to a-z case; of
// two records with the same name the later one in the file. Empty when no
// record carries the name (nullptr, an empty name, or one of 20 characters or
// more, is never found).
std::optional<uint32_t> topic_find(const char *name);

// The size of the text buffer a topic of the open file's kind is expanded
// into: markup_text_buffer for code page 437, unicode_text_buffer (room for
// any topic within the rules, counted in columns) for Unicode.
std::size_t help_text_size();

// Expands the topic whose stream starts at file's position into text
// (markup_text_buffer bytes): all zeros first, then at most
// markup_text_buffer - 1 bytes of the topic; the rest of a longer topic is
// read and dropped. ok when expanded; damaged when the stream ran past the
// end of the file before its end code (text holds what it gave); broken when
// the stream is damaged (a code above the next free code, a string longer
// than the string stack: text holds what came before); no_memory when the
// tables cannot be allocated (text empty, nothing read). The bit reader is
// empty after every call.
help_result lzw_expand_topic(std::FILE *file, uint8_t *text);
// The same into a text buffer of size bytes (help_text_size() for the open
// file's kind), at most size - 1 bytes of the topic.
help_result lzw_expand_topic(std::FILE *file, uint8_t *text, std::size_t size);

} // namespace qs
