/*
 * Collects topic names and offsets in a linked list while a build runs, then writes them as
 * fixed-size records at the start of the file. Adding pushes at the head; writing appends a
 * terminator through the same path, reverses the list and frees it as it goes. The list and its
 * allocator are static state, so one index exists at a time.
 */
#include "format/topic_index.h"

#include "format/markup.h"

#include <cstddef>
#include <cstring>

namespace qs {

static_assert(offsetof(topic_entry, offset) == topic_name_size);

static struct {
    topic_entry *head;                // newest first
    const build_allocator *allocator; // where the records came from
} index_state;

bool topic_index_add(const char *name, uint32_t offset, const build_context &context)
{
    auto *entry = static_cast<topic_entry *>(context.allocator->get(sizeof(topic_entry)));
    if (!entry) {
        build_report(context, "Unable to Allocate Table Space\n");
        return false;
    }
    // Set only by the first record; later adds must pass the same allocator, since every record is
    // freed through this one.
    if (!index_state.head)
        index_state.allocator = context.allocator;
    // put_record copies all 20 bytes, so the unused tail must be zero.
    std::memset(entry->name, 0, sizeof entry->name);
    std::size_t length = std::strlen(name);
    if (length > 0 && name[length - 1] == '\n')
        --length;
    // A 25-character name keeps 19, leaving name[19] zero.
    if (length > topic_name_size - 1)
        length = topic_name_size - 1;
    for (std::size_t i = 0; i < length; ++i)
        entry->name[i] = markup_upper(name[i]);
    entry->offset = offset;
    entry->next = index_state.head;
    index_state.head = entry;
    return true;
}

static void put_record(const topic_entry *entry, unsigned char *record)
{
    std::memcpy(record, entry->name, topic_name_size);
    // Shifting fixes the byte order on any host: 0x1234 is stored as 34 12 00 00.
    for (int i = 0; i < 4; ++i)
        record[topic_name_size + i] = static_cast<unsigned char>(entry->offset >> (8 * i));
}

bool topic_index_write(std::FILE *file, const build_context &context, text_kind kind)
{
    if (!topic_index_add("", 0, context)) {
        topic_index_clear();
        return false;
    }
    // The list runs newest first; turn it round so records come out in source order.
    topic_entry *oldest = nullptr;
    // C, B, A becomes A, B, C; the terminator, pushed last, ends up at the tail.
    while (index_state.head) {
        topic_entry *entry = index_state.head;
        index_state.head = entry->next;
        entry->next = oldest;
        oldest = entry;
    }
    index_state.head = oldest;

    bool written = std::fseek(file, 0, SEEK_SET) == 0;
    while (index_state.head) {
        topic_entry *entry = index_state.head;
        unsigned char record[topic_record_size];
        put_record(entry, record);
        if (!entry->next && kind == text_kind::unicode) // the terminator
            std::memcpy(record + topic_name_size, unicode_mark, sizeof unicode_mark);
        // After a failure the loop keeps running without writing, so the remaining records are
        // still freed.
        if (written && std::fwrite(record, 1, sizeof record, file) != sizeof record)
            written = false;
        index_state.head = entry->next;
        index_state.allocator->free(entry);
    }
    // Buffered bytes may fail only here.
    if (written && std::fflush(file) != 0)
        written = false;
    if (!written)
        build_report(context, "Error Writing Header\n");
    return written;
}

void topic_index_clear()
{
    while (index_state.head) {
        topic_entry *entry = index_state.head;
        index_state.head = entry->next;
        index_state.allocator->free(entry);
    }
}

const topic_entry *topic_index_newest() { return index_state.head; }

} // namespace qs
