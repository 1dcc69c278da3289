// The help file's topic records: the in-memory topic_entry, and the compiler's
// topic index, built while compiling and written out as the file's header.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int topic_name_size = 20;  // name field, zero-padded
constexpr int topic_record_size = 24;

// name and offset together are the 24-byte record as stored (offset little-endian).
struct topic_entry {
    char name[topic_name_size];
    uint32_t offset;
    topic_entry *next;
};

// Compiler: push a record for name (one trailing line feed dropped, a-z
// upper-cased). Out of memory: "Unable to Allocate Table Space\n", status 1.
void topic_index_add(const char *name, uint32_t offset);
// Compiler: writes every record, oldest first, then the terminator, at offset 0
// of file, freeing the index. A failed write: "Error Writing Header\n", status 1.
void topic_index_write(std::FILE *file);
