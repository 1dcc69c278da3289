// The help file's topic records: the in-memory topic_entry, and the compiler's
// topic index, built while compiling and written out as the file's header.
// Layout of a help file: 24-byte records (name, offset) in source order, a
// terminator record of 24 zero bytes, the rest of the reserved header zero,
// then the topics' code streams back to back. The terminator's offset tells
// the kind of file: zero in a code page 437 file, the four bytes "UTF8" in a
// Unicode one (its text is UTF-8).
#pragma once
#include "format/build_context.h"

#include <cstdint>
#include <cstdio>

namespace qs {

constexpr int topic_name_size = 20; // name field, zero-padded
constexpr int topic_record_size = 24;

// What a help file's text is.
enum class text_kind : uint8_t {
    cp437,   // one byte a character, code page 437
    unicode, // UTF-8
};

// The terminator record's offset bytes that mark a Unicode file. Readers
// that know nothing of it never look at that offset, so they read such a
// file as code page 437; no check takes it for a topic's offset.
constexpr unsigned char unicode_mark[4] = {0x55, 0x54, 0x46, 0x38}; // "UTF8"

// The kind of file whose terminator record has these four offset bytes:
// unicode for the mark, cp437 for anything else.
inline text_kind text_kind_of(const unsigned char *offset_bytes)
{
    for (int i = 0; i < 4; ++i)
        if (offset_bytes[i] != unicode_mark[i])
            return text_kind::cp437;
    return text_kind::unicode;
}

// name and offset together are the 24-byte record as stored (offset little-endian).
struct topic_entry {
    char name[topic_name_size];
    uint32_t offset;
    topic_entry *next;
};

// Pushes a record for name: one trailing line feed dropped, a-z upper-cased,
// at most 19 characters kept so the field always ends with a zero byte.
// The record comes from context's allocator, the one every record of the
// index comes from until it is empty again. Out of memory: reports "Unable
// to Allocate Table Space\n" as context says and returns false; the index is
// unchanged.
bool topic_index_add(const char *name, uint32_t offset, const build_context &context = build_defaults());
// Adds the terminator record (its offset the mark of kind: zero for cp437),
// then writes every record, oldest first, at offset 0 of file, and flushes it. The index is empty afterwards, whatever
// happens. A failed seek, write or flush: reports "Error Writing Header\n" as
// context says and returns false; a failed terminator allocation fails as
// topic_index_add.
bool topic_index_write(std::FILE *file, const build_context &context = build_defaults(),
                       text_kind kind = text_kind::cp437);
// Frees every record without writing it (failure paths and tests).
void topic_index_clear();
// Records held now, newest first (nullptr when empty).
const topic_entry *topic_index_newest();

} // namespace qs
