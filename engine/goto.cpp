// Names for going to a topic. Nothing is kept between calls: every call
// gathers the names it needs from the topic index.
#include "engine/goto.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/reader.h"
#include "format/alloc.h"
#include "format/markup.h"
#include "screen/label.h"

namespace qs {

namespace {

// The names beginning with what was typed, sorted, each once.
struct name_list {
    const char **names = nullptr;
    int count = 0;
};

} // namespace

// typed in upper case, as names are stored, cut to a name's room.
static void upper_name(const char *typed, char *wanted)
{
    std::size_t length = strnlen(typed, topic_name_size - 1);
    for (std::size_t i = 0; i < length; ++i)
        wanted[i] = markup_upper(typed[i]);
    wanted[length] = 0;
}

static bool begins_with(const topic_entry *entry, const char *wanted, std::size_t length)
{
    return strnlen(entry->name, topic_name_size) >= length && std::memcmp(entry->name, wanted, length) == 0;
}

// Every name gathered ends with a zero within its field: names are stored so,
// and a record read from a file keeps its first 19 bytes as its name.
static int compare_names(const char *a, const char *b) { return std::strncmp(a, b, topic_name_size); }

// Gathers the names beginning with typed; false when no room for them can be
// allocated (nothing is held then).
static bool gather(const char *typed, name_list *list)
{
    char wanted[topic_name_size];
    upper_name(typed, wanted);
    std::size_t length = std::strlen(wanted);
    int count = 0;
    for (const topic_entry *e = topic_index_head(); e; e = e->next)
        count += begins_with(e, wanted, length) ? 1 : 0;
    list->names = static_cast<const char **>(alloc_get(static_cast<std::size_t>(count + 1) * sizeof(char *)));
    if (!list->names)
        return false;
    list->count = 0;
    for (const topic_entry *e = topic_index_head(); e; e = e->next)
        if (begins_with(e, wanted, length))
            list->names[list->count++] = e->name;
    std::sort(list->names, list->names + list->count,
              [](const char *a, const char *b) { return compare_names(a, b) < 0; });
    // A name defined twice is one topic.
    list->count = static_cast<int>(std::unique(list->names, list->names + list->count,
                                               [](const char *a, const char *b) { return compare_names(a, b) == 0; }) -
                                   list->names);
    return true;
}

int goto_count(const char *typed)
{
    name_list list;
    if (!gather(typed, &list))
        return 0;
    alloc_free(list.names);
    return list.count;
}

bool goto_complete(char *name, int room)
{
    name_list list;
    if (!gather(name, &list))
        return false;
    bool completed = false;
    if (list.count > 0) {
        const char *first = list.names[0];
        std::size_t shared = strnlen(first, topic_name_size - 1);
        for (int i = 1; i < list.count; ++i) {
            std::size_t k = 0;
            while (k < shared && list.names[i][k] == first[k])
                ++k;
            shared = k;
        }
        if (shared > static_cast<std::size_t>(room))
            shared = static_cast<std::size_t>(room);
        if (shared > std::strlen(name)) {
            std::memcpy(name, first, shared);
            name[shared] = 0;
            completed = true;
        }
    }
    alloc_free(list.names);
    return completed;
}

// A name the link markup cannot carry is listed as plain text.
static bool linkable(const char *name) { return !std::strchr(name, markup_link) && !std::strchr(name, markup_quote); }

bool goto_list(const char *typed, uint8_t *text)
{
    std::memset(text, 0, markup_text_buffer);
    name_list list;
    if (!gather(typed, &list))
        return false;
    auto *out = reinterpret_cast<char *>(text);
    // Each line takes at most 2 + 19 + 2 bytes; the note at most 66.
    static_assert(goto_list_max * (topic_name_size + 3) + 80 < markup_text_buffer);
    int shown = list.count;
    if (list.count > goto_list_max) {
        shown = goto_list_max - 1;
        out += std::sprintf(out, "%d more topics: press g and type more of the name.\n", list.count - shown);
    }
    for (int i = 0; i < shown; ++i) {
        char name[topic_name_size];
        std::memcpy(name, list.names[i], topic_name_size - 1);
        name[topic_name_size - 1] = 0;
        out += std::sprintf(out, linkable(name) ? "~%s~\n" : "%s\n", name);
    }
    alloc_free(list.names);
    return true;
}

} // namespace qs
