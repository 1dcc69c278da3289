// The help file's topic records: the in-memory topic_entry, and the compiler's
// topic index, built while compiling and written out as the file's header.
// Layout of a help file: 24-byte records (name, offset) in source order, a
// terminator record of 24 zero bytes, the rest of the reserved header zero,
// then the topics' code streams back to back.
#pragma once
#include "format/build_context.h"

#include <cstdint>
#include <cstdio>

namespace qs {

constexpr int topic_name_size = 20; // name field, zero-padded
constexpr int topic_record_size = 24;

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
// Adds the terminator record, then writes every record, oldest first, at
// offset 0 of file, and flushes it. The index is empty afterwards, whatever
// happens. A failed seek, write or flush: reports "Error Writing Header\n" as
// context says and returns false; a failed terminator allocation fails as
// topic_index_add.
bool topic_index_write(std::FILE *file, const build_context &context = build_defaults());
// Frees every record without writing it (failure paths and tests).
void topic_index_clear();
// Records held now, newest first (nullptr when empty).
const topic_entry *topic_index_newest();

} // namespace qs
