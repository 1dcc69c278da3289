// The viewer's side of the help file: the topic index read from the header and
// the LZW decoder. The index is module state; the decoder's tables live for
// one expansion, its bit reader for the whole program.
#include "engine/reader.h"

#include "format/unicode_text.h"

#include <cstring>

#include "engine/reader_internal.h"
#include "format/alloc.h"
#include "format/lzw.h"
#include "format/markup.h"

namespace qs {

namespace {

struct reader_state {
    topic_entry *index = nullptr;      // newest first
    text_kind kind = text_kind::cp437; // of the file the index came from

    // Bit reader: the top `count` bits of `bits` are pending.
    uint32_t bits = 0;
    int count = 0;
    // Of the pending bits, how many at the bottom stand for bytes past the
    // end of the file, and whether a code of this expansion held such a bit.
    int fill = 0;
    bool past_end = false;

    // Tables of the expansion under way (none between expansions).
    uint16_t *prefix = nullptr;
    uint8_t *byte = nullptr;
    uint8_t *stack = nullptr;
    int next_code = lzw_first_code;
};

reader_state reader;

// The decoder's string stack; a string that does not fit is a broken stream.
constexpr int stack_size = 1000;

} // namespace

// ---- Topic index ----

static void upper_case(char *text)
{
    for (; *text; ++text)
        *text = markup_upper(*text);
}

void topic_index_free()
{
    while (reader.index) {
        topic_entry *next = reader.index->next;
        alloc_free(reader.index);
        reader.index = next;
    }
}

const topic_entry *topic_index_head() { return reader.index; }

text_kind topic_index_kind() { return reader.kind; }

help_result topic_index_load(const char *path)
{
    topic_index_free();
    reader.kind = text_kind::cp437;
    std::FILE *file = path ? std::fopen(path, "rb") : nullptr;
    if (!file)
        return help_result::cannot_open;
    for (;;) {
        auto *entry = static_cast<topic_entry *>(alloc_get(sizeof(topic_entry)));
        uint8_t record[topic_record_size];
        if (!entry || std::fread(record, 1, sizeof record, file) != sizeof record) {
            help_result failure = entry ? help_result::damaged : help_result::no_memory;
            alloc_free(entry);
            topic_index_free();
            std::fclose(file);
            return failure;
        }
        if (record[0] == 0) {
            // The terminator ends the header and is not kept; its offset is
            // no topic's, only the mark of the file's kind.
            reader.kind = text_kind_of(record + topic_name_size);
            alloc_free(entry);
            break;
        }
        std::memcpy(entry->name, record, topic_name_size);
        entry->offset = static_cast<uint32_t>(record[20]) | static_cast<uint32_t>(record[21]) << 8 |
                        static_cast<uint32_t>(record[22]) << 16 | static_cast<uint32_t>(record[23]) << 24;
        entry->next = reader.index;
        reader.index = entry;
    }
    std::fclose(file);
    return help_result::ok;
}

std::optional<uint32_t> topic_find(const char *name)
{
    if (!name)
        return std::nullopt;
    std::size_t length = strnlen(name, topic_name_size);
    // A stored name has at most 19 characters before its zero byte.
    if (length == 0 || length >= topic_name_size)
        return std::nullopt;
    char wanted[topic_name_size] = {};
    std::memcpy(wanted, name, length);
    upper_case(wanted);
    for (const topic_entry *entry = reader.index; entry; entry = entry->next)
        if (strnlen(entry->name, topic_name_size) == length && std::memcmp(entry->name, wanted, length) == 0)
            return entry->offset;
    return std::nullopt;
}

// ---- Decoder ----

static void empty_bit_reader()
{
    reader.bits = 0;
    reader.count = 0;
    reader.fill = 0;
}

int lzw_get_code(std::FILE *file)
{
    while (reader.count <= 24) {
        int b = std::fgetc(file);
        // Past the end of the file every byte counts as all one bits, so a
        // stream that was cut off still meets an end code.
        if (b == EOF) {
            b = 0xFF;
            reader.fill += 8;
        }
        reader.bits |= static_cast<uint32_t>(b) << (24 - reader.count);
        reader.count += 8;
    }
    int code = static_cast<int>(reader.bits >> 20);
    reader.bits <<= 12;
    reader.count -= 12;
    // The fill bits lie below the file's; a code that reaches into them was
    // not all written.
    if (reader.fill > reader.count) {
        reader.past_end = true;
        reader.fill = reader.count;
    }
    if (code == lzw_end_code)
        empty_bit_reader();
    return code;
}

// During an expansion: writes the string of code backwards from at (its last
// byte first) and returns the position of its first byte. nullptr when code
// is not a byte and not an entry of this expansion, or when its string would
// run past the end of the string stack; nothing is written past it.
static uint8_t *code_string(uint8_t *at, int code)
{
    uint8_t *end = reader.stack + stack_size;
    if (!reader.stack || at < reader.stack)
        return nullptr;
    // Only entries written in this expansion are followed. Each entry's prefix
    // is a smaller code, so the chain always reaches a byte.
    while (code >= lzw_first_code) {
        if (code >= reader.next_code || at >= end)
            return nullptr;
        *at++ = reader.byte[code];
        code = reader.prefix[code];
    }
    if (code < 0 || at >= end)
        return nullptr;
    *at = static_cast<uint8_t>(code);
    return at;
}

static void free_tables()
{
    alloc_free(reader.prefix);
    alloc_free(reader.byte);
    alloc_free(reader.stack);
    reader.prefix = nullptr;
    reader.byte = nullptr;
    reader.stack = nullptr;
}

// Appends to the text while room is left; *length counts every byte, the
// dropped ones too.
static void put_text(uint8_t *text, std::size_t room, std::size_t *length, uint8_t value)
{
    if (*length < room)
        text[*length] = value;
    ++*length;
}

static help_result expand(std::FILE *file, uint8_t *text, std::size_t room, std::size_t *length)
{
    int old = lzw_get_code(file);
    if (old == lzw_end_code)
        return help_result::ok; // a stream without text
    if (old >= lzw_first_code)
        return help_result::broken; // no entry exists before the first code
    uint8_t first = static_cast<uint8_t>(old);
    put_text(text, room, length, first);
    for (;;) {
        int code = lzw_get_code(file);
        if (code == lzw_end_code)
            return help_result::ok;
        uint8_t *p;
        if (code < reader.next_code) {
            p = code_string(reader.stack, code);
        } else if (code == reader.next_code) {
            // The string being defined: the previous string and its own first byte.
            reader.stack[0] = first;
            p = code_string(reader.stack + 1, old);
        } else {
            p = nullptr;
        }
        if (!p)
            return help_result::broken;
        first = *p;
        for (auto i = p - reader.stack; i >= 0; --i)
            put_text(text, room, length, reader.stack[i]);
        if (reader.next_code <= lzw_last_entry) {
            reader.prefix[reader.next_code] = static_cast<uint16_t>(old);
            reader.byte[reader.next_code] = first;
            ++reader.next_code;
        }
        old = code;
    }
}

std::size_t help_text_size()
{
    return static_cast<std::size_t>(topic_index_kind() == text_kind::unicode ? unicode_text_buffer
                                                                             : markup_text_buffer);
}

help_result lzw_expand_topic(std::FILE *file, uint8_t *text)
{
    return lzw_expand_topic(file, text, markup_text_buffer);
}

help_result lzw_expand_topic(std::FILE *file, uint8_t *text, std::size_t size)
{
    std::memset(text, 0, size);
    // The last byte of the buffer stays zero; the rest of a longer topic is dropped.
    return lzw_expand_stream(file, text, size - 1, nullptr);
}

help_result lzw_expand_stream(std::FILE *file, uint8_t *text, std::size_t room, std::size_t *length)
{
    std::size_t counted = 0;
    if (length)
        *length = 0;
    reader.prefix = static_cast<uint16_t *>(alloc_get(lzw_table_slots * sizeof(uint16_t)));
    reader.byte = static_cast<uint8_t *>(alloc_get(lzw_table_slots));
    reader.stack = static_cast<uint8_t *>(alloc_get(stack_size));
    if (!reader.prefix || !reader.byte || !reader.stack) {
        free_tables();
        return help_result::no_memory;
    }
    reader.next_code = lzw_first_code;
    reader.past_end = false;
    help_result result = expand(file, text, room, &counted);
    if (length)
        *length = counted;
    free_tables();
    empty_bit_reader();
    // A stream whose codes ran into the end of the file was cut short, even
    // when what it gave decodes.
    if (result == help_result::ok && reader.past_end)
        return help_result::damaged;
    return result;
}

namespace {

// The bit reader of lzw_expand_memory: lzw_get_code's, over a buffer.
struct memory_codes {
    const uint8_t *stream;
    std::size_t size;
    std::size_t next = 0;
    uint32_t bits = 0;
    int count = 0;
};

} // namespace

static int memory_code(memory_codes *m)
{
    while (m->count <= 24) {
        uint32_t b = m->next < m->size ? m->stream[m->next] : 0xFF;
        ++m->next;
        m->bits |= b << (24 - m->count);
        m->count += 8;
    }
    int code = static_cast<int>(m->bits >> 20);
    m->bits <<= 12;
    m->count -= 12;
    return code;
}

constexpr std::size_t short_string = 16;

// Every string of the table has been written out already, so an entry is
// where its string was written and its length: a code's string is copied
// from the text itself instead of being walked back through its prefixes.
lzw_memory_result lzw_expand_memory(const uint8_t *stream, std::size_t size, uint8_t *text, std::size_t capacity,
                                    std::size_t *length)
{
    uint32_t at[lzw_end_code];
    uint16_t string_length[lzw_end_code];
    memory_codes m{stream, size};
    *length = 0;
    int old = memory_code(&m);
    if (old == lzw_end_code)
        return lzw_memory_result::expanded;
    if (old >= lzw_first_code)
        return lzw_memory_result::broken;
    if (capacity == 0)
        return lzw_memory_result::too_long;
    text[0] = static_cast<uint8_t>(old);
    std::size_t written = 1, old_at = 0, old_length = 1;
    int next_code = lzw_first_code;
    for (;;) {
        int code = memory_code(&m);
        if (code == lzw_end_code) {
            *length = written;
            return lzw_memory_result::expanded;
        }
        std::size_t from, count;
        if (code < lzw_first_code) {
            from = 0;
            count = 1;
        } else if (code < next_code) {
            from = at[code];
            count = string_length[code];
        } else if (code == next_code) {
            // The string being defined: the previous string and its own first byte.
            from = old_at;
            count = old_length + 1;
        } else {
            return lzw_memory_result::broken;
        }
        // The file decoder's string stack holds no longer string.
        if (count > static_cast<std::size_t>(stack_size))
            return lzw_memory_result::broken;
        if (count > capacity - written)
            return lzw_memory_result::too_long;
        if (code < lzw_first_code) {
            text[written] = static_cast<uint8_t>(code);
        } else {
            std::size_t copied = code < next_code ? count : count - 1;
            uint8_t *to = text + written;
            const uint8_t *source = text + from;
            // Most strings are a few bytes long: sixteen bytes are moved
            // whatever the length, without a call or a branch on it; the
            // bytes past the string are written over later. Every byte of
            // the string lies before to, so it is read before anything is
            // stored.
            if (copied <= short_string && capacity - written >= short_string)
                std::memmove(to, source, short_string);
            else
                std::memcpy(to, source, copied);
            if (copied < count)
                to[copied] = text[from];
        }
        if (next_code <= lzw_last_entry) {
            at[next_code] = static_cast<uint32_t>(old_at);
            string_length[next_code] = static_cast<uint16_t>(old_length + 1);
            ++next_code;
        }
        old_at = written;
        old_length = count;
        written += count;
    }
}

#if defined(QS_TESTING)
// The module's reset, in the tests' build only.
void reader_reset()
{
    topic_index_free();
    reader = reader_state();
}
#endif

} // namespace qs
