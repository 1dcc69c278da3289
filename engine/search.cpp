// Search over the shown text of every topic. The cache holds, for each topic
// in file order, its text as the display draws it (lines cut as drawn, links
// as their shown text, each line ended by a line feed) with case folded, all
// in one buffer: a search is then one pass of memmem over that buffer.
#include "engine/search.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "engine/help.h"
#include "engine/page_internal.h"
#include "engine/reader.h"
#include "engine/reader_internal.h"
#include "format/alloc.h"
#include "format/markup.h"
#include "format/unicode_fold.h"
#include "format/unicode_text.h"
#include "screen/input_box.h"
#include "screen/label.h"

namespace qs {

namespace {

struct cached_topic {
    uint32_t offset;
    std::size_t start;  // of its text in the cache
    std::size_t length; // 0 for a topic the display cannot show: no match lies there
};

// The longest text searched for in search form.
constexpr std::size_t wanted_room = input_box_text_max * unicode_search_growth;

struct search_state {
    uint8_t wanted[wanted_room + 1] = {}; // case folded (Unicode: in search form)
    std::size_t wanted_length = 0;
    bool built = false;
    cached_topic *topics = nullptr; // file order
    std::size_t topic_count = 0;
    uint8_t *text = nullptr;
    std::size_t text_size = 0;
    std::size_t text_room = 0;
    bool unicode = false; // the cache holds a Unicode file's text in search form
};

search_state search;

// Topic text longer than this is expanded again by the display's own decoder
// from the file, which keeps only what the display keeps.
constexpr std::size_t expand_room = 64 * 1024;

// Upper case for a-z and for the code page 437 letters that have both cases.
struct fold_table {
    uint8_t to[256];
    constexpr fold_table() : to()
    {
        for (int c = 0; c < 256; ++c)
            to[c] = static_cast<uint8_t>(markup_upper(static_cast<char>(c)));
        const uint8_t pairs[][2] = {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                                    {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
        for (const auto &pair : pairs)
            to[pair[0]] = pair[1];
    }
};
constexpr fold_table fold;

} // namespace

void search_set_text(const char *text)
{
    std::size_t length = std::strlen(text);
    if (topic_index_kind() == text_kind::unicode) {
        if (length > input_box_text_max)
            length = input_box_text_max;
        char *end = unicode_search_form(text, text + length, reinterpret_cast<char *>(search.wanted));
        search.wanted_length = static_cast<std::size_t>(end - reinterpret_cast<char *>(search.wanted));
        return;
    }
    if (length > input_box_room_max)
        length = input_box_room_max;
    for (std::size_t i = 0; i < length; ++i)
        search.wanted[i] = fold.to[static_cast<uint8_t>(text[i])];
    search.wanted_length = length;
}

int search_text_length() { return static_cast<int>(search.wanted_length); }

static void release_cache()
{
    alloc_free(search.topics);
    alloc_free(search.text);
    search.topics = nullptr;
    search.text = nullptr;
    search.topic_count = search.text_size = search.text_room = 0;
    search.built = false;
}

void search_release()
{
    release_cache();
    search = search_state();
}

// ---- Building the cache ----

static uint8_t *fold_copy(uint8_t *out, const char *begin, const char *end)
{
    if (search.unicode) {
        // ASCII only (most lines of most files): lower case, in a loop the
        // compiler turns into vector code, as below.
        uint8_t high = 0;
        for (const char *p = begin; p < end; ++p)
            high |= static_cast<uint8_t>(*p);
        if (high & 0x80)
            return reinterpret_cast<uint8_t *>(unicode_search_form(begin, end, reinterpret_cast<char *>(out)));
        auto length = static_cast<std::size_t>(end - begin);
        const auto *in = reinterpret_cast<const uint8_t *>(begin);
        for (std::size_t i = 0; i < length; ++i) {
            uint8_t c = in[i];
            out[i] = static_cast<uint8_t>(c + (static_cast<uint8_t>(c - 'A') < 26 ? 'a' - 'A' : 0));
        }
        return out + length;
    }
    auto length = static_cast<std::size_t>(end - begin);
    const auto *in = reinterpret_cast<const uint8_t *>(begin);
    // ASCII first, in a loop the compiler turns into vector code; the rare
    // run with a byte from 128 on goes again through the whole table.
    uint8_t high = 0;
    for (std::size_t i = 0; i < length; ++i) {
        uint8_t c = in[i];
        high |= c;
        out[i] = static_cast<uint8_t>(c - (static_cast<uint8_t>(c - 'a') < 26 ? 'a' - 'A' : 0));
    }
    if (high & 0x80)
        for (std::size_t i = 0; i < length; ++i)
            out[i] = fold.to[in[i]];
    return out + length;
}

// One work line as help_render_line draws it, without its line feed; a line
// feed after it.
static uint8_t *render_line(const char *work, uint8_t *out)
{
    const char *rest = work;
    help_link_span link;
    while (help_next_link(rest, &link, search.unicode ? text_kind::unicode : text_kind::cp437)) {
        out = fold_copy(out, rest, link.tilde);
        out = fold_copy(out, link.shown, link.shown + link.shown_length);
        rest = link.rest;
    }
    const char *end = rest + std::strlen(rest);
    if (end > rest && end[-1] == markup_line_feed)
        --end;
    out = fold_copy(out, rest, end);
    *out++ = markup_line_feed;
    return out;
}

// Room for more bytes at the end of the cache; false when it cannot grow
// (the cache is left as it was).
static bool cache_room(std::size_t more)
{
    if (search.text_room - search.text_size >= more)
        return true;
    std::size_t room = search.text_room + search.text_room / 2 + more;
    auto *grown = static_cast<uint8_t *>(alloc_get(room));
    if (!grown)
        return false;
    // Tens of megabytes are written once, in order: in huge pages the kernel
    // takes one fault for each 2 MB instead of one for each 4 KB. Only whole
    // pages inside the block can be advised.
    auto first = (reinterpret_cast<uintptr_t>(grown) + 4095) & ~uintptr_t(4095);
    auto last = (reinterpret_cast<uintptr_t>(grown) + room) & ~uintptr_t(4095);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
    if (search.text_size)
        std::memcpy(grown, search.text, search.text_size);
    alloc_free(search.text);
    search.text = grown;
    search.text_room = room;
    return true;
}

// Appends the shown text of a topic expanded into text (length bytes up to
// its first zero byte, cut as the display cuts it); false when the cache
// cannot grow.
static bool add_topic(cached_topic *topic, const uint8_t *text, std::size_t length)
{
    topic->start = search.text_size;
    topic->length = 0;
    // Every line shows at most its own bytes, and one line feed is added.
    // In search form a byte beyond ASCII may take unicode_search_growth
    // bytes; ASCII keeps its own.
    std::size_t room = length + 1;
    if (search.unicode) {
        std::size_t high = 0;
        for (std::size_t i = 0; i < length; ++i)
            high += text[i] >> 7;
        room += high * (unicode_search_growth - 1);
    }
    if (!cache_room(room))
        return false;
    uint8_t *out = search.text + search.text_size;
    const uint8_t *end = text + length;
    int lines = 0;
    while (text < end) {
        auto rest = static_cast<std::size_t>(end - text);
        const auto *feed = static_cast<const uint8_t *>(std::memchr(text, markup_line_feed, rest));
        const uint8_t *line_end = feed ? feed : end;
        if (std::memchr(text, markup_link, static_cast<std::size_t>(line_end - text))) {
            char work[help_work_line_size];
            text += help_work_line(text, work, search.unicode ? text_kind::unicode : text_kind::cp437);
            out = render_line(work, out);
        } else {
            // No link: the line as drawn is the line, cut as help_work_line cuts it.
            const uint8_t *drawn_end =
                line_end - text > markup_drawn_line_max ? text + markup_drawn_line_max : line_end;
            // A character takes no more columns than bytes: a line of
            // Unicode text within markup_drawn_line_max bytes is drawn whole.
            if (search.unicode && drawn_end != line_end)
                drawn_end = text + unicode_drawn_length(reinterpret_cast<const char *>(text),
                                                        static_cast<std::size_t>(line_end - text),
                                                        markup_drawn_line_max, unicode_drawn_line_max);
            out = fold_copy(out, reinterpret_cast<const char *>(text), reinterpret_cast<const char *>(drawn_end));
            *out++ = markup_line_feed;
            text = feed ? feed + 1 : end;
        }
        ++lines;
    }
    // A topic of more pages than the display shows keeps no text.
    if (lines <= markup_pages_max * markup_page_lines) {
        topic->length = static_cast<std::size_t>(out - (search.text + search.text_size));
        search.text_size += topic->length;
    }
    return true;
}

// The text of the topic at offset, whose stream is at bytes[at] in a window
// of size bytes, as help_load_topic has it: at most help_text_size() - 1
// bytes, ended by a zero (the first zero byte ends it). false for a broken
// stream, which the display cannot show.
static bool expand_topic(const uint8_t *bytes, std::size_t size, std::size_t at, uint32_t offset, uint8_t *text)
{
    std::size_t length = 0;
    std::size_t rest = at < size ? size - at : 0;
    switch (lzw_expand_memory(bytes + (size - rest), rest, text, expand_room, &length)) {
    case lzw_memory_result::expanded:
        break;
    case lzw_memory_result::broken:
        return false;
    case lzw_memory_result::too_long: {
        if (std::fseek(help_file(), static_cast<long>(offset), SEEK_SET) != 0)
            return false;
        // A topic cut short is searched as far as the display shows it.
        help_result expanded = lzw_expand_stream(help_file(), text, help_text_size() - 1, &length);
        if (expanded != help_result::ok && expanded != help_result::damaged)
            return false;
        break;
    }
    }
    text[std::min<std::size_t>(length, help_text_size() - 1)] = 0;
    return true;
}

namespace {

// A window onto the help file while the cache is built: topics are read a
// few megabytes at a time (not mapped: a host program would get a bus error
// if the file were shortened meanwhile), so memory does not grow with the
// file's size.
struct file_window {
    uint8_t *bytes = nullptr;
    std::size_t room = 0;
    uint64_t start = 0;   // the file offset of bytes[0]
    std::size_t size = 0; // bytes read there
    uint64_t file_size = 0;
};

// The stream bytes a topic can use before its text passes expand_room: past
// them the text is too long whatever follows, so a window that holds them
// expands a topic exactly as the whole file would.
constexpr std::size_t window_reach = expand_room + expand_room / 2 + 16;

} // namespace

// false when no block can be had. A file whose size cannot be told is empty.
static bool window_open(std::FILE *file, file_window *window)
{
    long size = -1;
    if (file && std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size <= 0)
        return true;
    window->file_size = static_cast<uint64_t>(size);
    window->room = std::min<std::size_t>(window->file_size, 4 * 1024 * 1024 + window_reach);
    window->bytes = static_cast<uint8_t *>(alloc_get(window->room));
    return window->bytes != nullptr;
}

static void window_close(file_window *window)
{
    alloc_free(window->bytes);
    *window = file_window();
}

// Makes the window hold the file from offset on, window_reach bytes of it or
// up to its end; gives where offset is in the window's bytes. A part that
// cannot be read reads as the end of the file.
static std::size_t window_at(std::FILE *file, file_window *window, uint64_t offset)
{
    if (offset >= window->file_size)
        return window->size; // nothing of the file is there
    uint64_t end = std::min<uint64_t>(offset + window_reach, window->file_size);
    if (offset < window->start || end > window->start + window->size) {
        window->start = offset;
        window->size = 0;
        while (window->size < window->room && offset + window->size < window->file_size) {
            ssize_t got = pread(fileno(file), window->bytes + window->size, window->room - window->size,
                                static_cast<off_t>(offset + window->size));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            window->size += static_cast<std::size_t>(got);
        }
    }
    return static_cast<std::size_t>(std::min<uint64_t>(offset - window->start, window->size));
}

// Reads the whole file and fills the cache; false when memory runs out (the
// cache is released).
static bool build_cache()
{
    std::size_t count = 0;
    for (const topic_entry *e = topic_index_head(); e; e = e->next)
        ++count;
    search.unicode = topic_index_kind() == text_kind::unicode;
    file_window window;
    bool ready = window_open(help_file(), &window);
    auto *expanded = static_cast<uint8_t *>(alloc_get(expand_room + 1));
    search.topics = static_cast<cached_topic *>(alloc_get((count + 1) * sizeof(cached_topic)));
    // Shown text is rarely more than twice the stored size.
    ready = ready && expanded && search.topics && cache_room(2 * window.file_size + 1);
    if (ready) {
        // The index holds the newest record first: file order is backwards.
        std::size_t i = count;
        for (const topic_entry *e = topic_index_head(); e; e = e->next)
            search.topics[--i].offset = e->offset;
        for (i = 0; i < count && ready; ++i) {
            cached_topic *topic = &search.topics[i];
            topic->start = search.text_size;
            topic->length = 0;
            std::size_t at = window_at(help_file(), &window, topic->offset);
            if (expand_topic(window.bytes, window.size, at, topic->offset, expanded))
                ready = add_topic(topic, expanded, std::strlen(reinterpret_cast<char *>(expanded)));
        }
        search.topic_count = count;
    }
    window_close(&window);
    alloc_free(expanded);
    if (!ready) {
        release_cache();
        return false;
    }
    search.built = true;
    return true;
}

// ---- Finding ----

// The topic whose text holds the cache position (the last of the topics
// that begin there, since the ones before it are empty).
static std::size_t topic_at(std::size_t position)
{
    cached_topic *end = search.topics + search.topic_count;
    cached_topic *after = std::upper_bound(search.topics, end, position,
                                           [](std::size_t p, const cached_topic &t) { return p < t.start; });
    return after == search.topics ? 0 : static_cast<std::size_t>(after - search.topics - 1);
}

// The cache position of column of line of topic i, no further than its end.
static std::size_t position_of(std::size_t i, int line, int column)
{
    const uint8_t *p = search.text + search.topics[i].start;
    const uint8_t *end = p + search.topics[i].length;
    for (int k = 0; k < line && p < end; ++k) {
        const void *feed = std::memchr(p, markup_line_feed, static_cast<std::size_t>(end - p));
        p = feed ? static_cast<const uint8_t *>(feed) + 1 : end;
    }
    std::size_t rest = static_cast<std::size_t>(end - p);
    return static_cast<std::size_t>(p - search.text) + std::min<std::size_t>(rest, static_cast<std::size_t>(column));
}

// Whether the UTF-8 character at p (before end) is a zero-width one, which
// belongs to the character before it.
static bool zero_width_at(const uint8_t *p, const uint8_t *end)
{
    if (p >= end || *p < 0x80)
        return false;
    utf8_step step = utf8_decode(p, static_cast<std::size_t>(end - p));
    return step.status == utf8_status::complete && unicode_is_zero_width(step.code_point);
}

static const uint8_t *find_first(std::size_t from, std::size_t to)
{
    while (to > from) {
        const auto *hit =
            static_cast<const uint8_t *>(memmem(search.text + from, to - from, search.wanted, search.wanted_length));
        // In a Unicode text a match neither begins nor ends between a
        // character and its marks: "cafe" does not find "café".
        const uint8_t *text_end = search.text + search.text_size;
        if (!hit || !search.unicode ||
            (!zero_width_at(hit, text_end) && !zero_width_at(hit + search.wanted_length, text_end)))
            return hit;
        from = static_cast<std::size_t>(hit - search.text) + 1;
    }
    return nullptr;
}

// The columns the search form [begin, end) takes as the display draws it:
// a zero-width character none, a wide one two, a control or a byte that is
// not UTF-8 one.
static int columns_of(const uint8_t *begin, const uint8_t *end)
{
    return unicode_text_columns(reinterpret_cast<const char *>(begin), reinterpret_cast<const char *>(end));
}

// The last match lying in topic i that begins before limit, or nullptr.
static const uint8_t *find_last(std::size_t i, std::size_t limit)
{
    std::size_t from = search.topics[i].start;
    std::size_t end = from + search.topics[i].length;
    const uint8_t *last = nullptr;
    while (const uint8_t *hit = find_first(from, end)) {
        if (static_cast<std::size_t>(hit - search.text) >= limit)
            break;
        last = hit;
        from = static_cast<std::size_t>(hit - search.text) + 1;
    }
    return last;
}

static search_place place_of(const uint8_t *hit)
{
    std::size_t position = static_cast<std::size_t>(hit - search.text);
    const cached_topic &topic = search.topics[topic_at(position)];
    search_place place = {topic.offset, 0, 0, 0};
    std::size_t line_start = topic.start;
    for (std::size_t p = topic.start; p < position; ++p)
        if (search.text[p] == markup_line_feed) {
            ++place.line;
            line_start = p + 1;
        }
    place.column = static_cast<int>(position - line_start);
    place.columns = static_cast<int>(search.wanted_length);
    if (search.unicode) {
        place.column = columns_of(search.text + line_start, hit);
        place.columns = columns_of(hit, hit + search.wanted_length);
    }
    return place;
}

search_outcome search_find(uint32_t topic, int line, int column, bool forward, search_place *found)
{
    if (!search.built && !build_cache())
        return search_outcome::no_memory;
    if (search.wanted_length == 0 || search.topic_count == 0)
        return search_outcome::not_found;
    std::size_t i = 0;
    while (i < search.topic_count && search.topics[i].offset != topic)
        ++i;
    bool known = i < search.topic_count;
    const uint8_t *hit = nullptr;
    if (forward) {
        std::size_t from = known ? position_of(i, line, column) : 0;
        hit = find_first(from, search.text_size);
        // Around once: the matches that begin before the start place.
        if (!hit)
            hit = find_first(0, std::min(search.text_size, from + search.wanted_length - 1));
    } else {
        if (!known)
            i = search.topic_count - 1;
        std::size_t limit = known ? position_of(i, line, column) : search.text_size;
        hit = find_last(i, limit);
        for (std::size_t k = i; !hit && k-- > 0;)
            hit = find_last(k, search.text_size);
        for (std::size_t k = search.topic_count; !hit && k-- > i;)
            hit = find_last(k, search.text_size);
    }
    if (!hit)
        return search_outcome::not_found;
    *found = place_of(hit);
    return search_outcome::found;
}

void search_again_from(const search_place *last, uint32_t topic, int page, bool forward, int *line, int *column)
{
    *line = (page + (forward ? 0 : 1)) * markup_page_lines;
    *column = 0;
    if (last && last->topic == topic && last->line / markup_page_lines == page) {
        *line = last->line;
        *column = last->column + (forward ? 1 : 0);
    }
}

} // namespace qs
