#include "compiler/warnings.h"

#include "compiler/unicode_check.h"

#include "format/link_scan.h"
#include "format/markup.h"
#include "format/topic_cut.h"
#include "format/unicode_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace qs {

namespace {

enum warning_kind : uint8_t {
    link_undefined, // a link whose keyword no topic has (kept while the source is read)
    link_empty,
    plain_link_quote, // a plain link that a later quote on its line turns into another link
    name_again,       // value: the line of the first definition
    too_many_lines,   // value: the topic's lines
    too_many_bytes,   // value: the topic's bytes
    text_before,      // text before the first header line
    header_as_text,   // name: the header's name; value: 1 when no topic is above it
    header_too_long,
    line_too_long, // value: the line's characters
    zero_byte,
    no_index,
    no_cp437,       // value: the code point stored as '?'
    width_disputed, // value: the variation selector, joiner or skin tone
};

// A name as the viewer keeps a link's keyword: at most 19 characters, one
// more than a topic name has, so a longer one is never taken for a topic.
constexpr std::size_t name_room = markup_keyword_max - 1;

struct warning {
    uint32_t line; // 0: about the whole source
    warning_kind kind;
    uint8_t name_length;
    char name[name_room];
    uint64_t value;
};

struct warn_state {
    topic_cut cut;            // where the compile pass stands (format/topic_cut.h)
    uint32_t line = 1;        // the source line of the next byte
    bool line_begins = true;  // the next byte begins a source line
    uint32_t header_line = 0; // the source line of the header line being read

    bool named = false; // the current topic has a header (false: text before the first)
    char topic[markup_name_max + 1] = {};
    uint32_t topic_line = 0;
    uint64_t bytes = 0;
    uint64_t lines = 0;
    uint64_t lines_shown = 0; // lines that begin within the viewer's text buffer
    bool zero_warned = false;
    bool text_before_warned = false;

    // The drawn start of the stored line being read: markup_drawn_line_max
    // bytes, or in a Unicode source columns (head_columns of them so far).
    char head[unicode_drawn_line_max];
    std::size_t head_length = 0;
    int head_columns = 0;
    uint64_t line_length = 0; // its characters, line feed not counted
    bool in_line = false;
    uint32_t line_first = 0;      // the source line it stands on
    bool unicode = false;         // lengths in columns (warn_set_unicode)
    bool disputed_warned = false; // the stored line being read has its width warning

    std::unordered_map<std::string, uint32_t> topics; // upper-case name: line of its first header
    std::vector<warning> warnings;
};

warn_state state;

} // namespace

void warn_reset() { state = warn_state(); }

// The most bytes of a topic's text the viewer holds.
static uint64_t text_room()
{
    return static_cast<uint64_t>(state.unicode ? unicode_text_buffer - 1 : markup_text_buffer - 1);
}

void warn_set_unicode(bool unicode)
{
    state.unicode = unicode;
    state.cut.unicode = unicode;
}

static std::string upper_name(const char *name, std::size_t length)
{
    std::string upper(name, length);
    for (char &c : upper)
        c = markup_upper(c);
    return upper;
}

static void add_warning(uint32_t line, warning_kind kind, const char *name, std::size_t name_length, uint64_t value)
{
    warning w = {};
    w.line = line;
    w.kind = kind;
    w.name_length = static_cast<uint8_t>(std::min(name_length, name_room));
    if (name)
        std::memcpy(w.name, name, w.name_length);
    w.value = value;
    state.warnings.push_back(w);
}

static std::size_t name_span(const char *name, std::size_t length)
{
    std::size_t n = 0;
    while (n < length && name[n] != '\0' && !markup_is_space(static_cast<unsigned char>(name[n])))
        ++n;
    return n;
}

// The links of one stored line's drawn part, read as the viewer reads them.
static void read_links(const char *line, std::size_t length, uint32_t line_number)
{
    const char *end = line + length;
    const char *rest = line;
    for (;;) {
        link_marks<char> link = link_scan(rest, end);
        if (link.state != link_state::complete)
            return; // no link, or the viewer draws the rest as it stands
        std::size_t keyword_length = static_cast<std::size_t>(link.keyword_end - link.keyword);
        if (link.quote_after_plain_link()) {
            add_warning(line_number, plain_link_quote, link.keyword,
                        static_cast<std::size_t>(link.plain_tilde - link.keyword), 0);
        } else if (keyword_length == 0) {
            add_warning(line_number, link_empty, nullptr, 0, 0);
        } else if (keyword_length > markup_name_max || !state.topics.count(upper_name(link.keyword, keyword_length))) {
            add_warning(line_number, link_undefined, link.keyword, keyword_length, 0); // the name may still come
        }
        rest = link.closing_tilde + 1;
    }
}

static void end_stored_line()
{
    if (!state.in_line)
        return;
    if (state.named) {
        if (state.line_length > static_cast<uint64_t>(markup_drawn_line_max))
            add_warning(state.line_first, line_too_long, nullptr, 0, state.line_length);
        read_links(state.head, state.head_length, state.line_first);
    }
    state.in_line = false;
    state.head_length = 0;
    state.head_columns = 0;
    state.line_length = 0;
    state.disputed_warned = false;
}

// Bytes of the current topic's text: at most one line feed, at their end.
static void add_text(const char *bytes, std::size_t length)
{
    if (length == 0)
        return;
    if (!state.named) {
        for (std::size_t i = 0; i < length && !state.text_before_warned; ++i)
            if (!markup_is_space(static_cast<unsigned char>(bytes[i]))) {
                add_warning(state.line, text_before, nullptr, 0, 0);
                state.text_before_warned = true;
            }
        return;
    }
    if (!state.in_line) {
        state.in_line = true;
        state.line_first = state.line;
        ++state.lines;
        if (state.bytes < text_room())
            ++state.lines_shown;
    }
    state.bytes += length;
    bool ends_line = bytes[length - 1] == markup_line_feed;
    std::size_t characters = ends_line ? length - 1 : length;
    if (!state.zero_warned && std::memchr(bytes, '\0', characters)) {
        add_warning(state.line, zero_byte, state.topic, std::strlen(state.topic), 0);
        state.zero_warned = true;
    }
    std::size_t room;
    if (state.unicode) {
        int columns_left = markup_drawn_line_max - state.head_columns;
        room = unicode_drawn_length(bytes, characters, columns_left, sizeof state.head - state.head_length);
        state.head_columns += unicode_text_columns(bytes, bytes + room);
    } else {
        room = std::min(static_cast<std::size_t>(markup_drawn_line_max) - state.head_length, characters);
    }
    std::memcpy(state.head + state.head_length, bytes, room);
    state.head_length += room;
    if (state.unicode) {
        // Pieces keep characters whole, so each run of bytes measures alone.
        state.line_length += static_cast<uint64_t>(unicode_text_columns(bytes, bytes + characters));
        if (char32_t disputed = state.disputed_warned ? 0 : unicode_width_disputed(bytes, characters)) {
            add_warning(state.line, width_disputed, nullptr, 0, disputed);
            state.disputed_warned = true;
        }
    } else {
        state.line_length += characters;
    }
    if (ends_line)
        end_stored_line();
}

static void end_topic()
{
    end_stored_line();
    if (!state.named)
        return;
    std::size_t name_length = std::strlen(state.topic);
    if (state.lines_shown > static_cast<uint64_t>(markup_page_lines * markup_pages_max))
        add_warning(state.topic_line, too_many_lines, state.topic, name_length, state.lines);
    if (state.bytes > text_room())
        add_warning(state.topic_line, too_many_bytes, state.topic, name_length, state.bytes);
}

static void begin_topic(bool named, const char *name, std::size_t name_length, uint32_t line)
{
    end_topic();
    state.named = named;
    name_length = std::min(name_length, static_cast<std::size_t>(markup_name_max));
    std::memcpy(state.topic, name, name_length);
    state.topic[name_length] = '\0';
    state.topic_line = line;
    state.bytes = state.lines = state.lines_shown = 0;
    state.zero_warned = false;
    if (!named)
        return;
    auto [first, added] = state.topics.emplace(upper_name(name, name_length), line);
    if (!added)
        add_warning(line, name_again, name, name_length, first->second);
}

// A topic begins (cut_event::topic): a header line that filled the compile
// pass's read without its line feed leaves its rest to the topic's text.
static void topic_begins()
{
    const topic_cut &cut = state.cut;
    if (!cut.named) {
        begin_topic(false, "", 0, state.line);
        return;
    }
    begin_topic(true, cut.header, name_span(cut.header, cut.header_length), state.header_line);
    if (cut_header_cut_short(&cut))
        add_warning(state.header_line, header_too_long, state.topic, std::strlen(state.topic), 0);
}

// The source lines go on past length bytes (a line feed only as the last).
static void pass_over(const char *bytes, std::size_t length)
{
    if (length == 0)
        return;
    state.line_begins = bytes[length - 1] == markup_line_feed;
    if (state.line_begins)
        ++state.line;
}

// Text of the current topic as the compile pass takes it (a line feed only
// as the last byte).
static void take_text(const char *bytes, std::size_t length)
{
    // A line that begins with '.' where the compile pass takes it as text.
    if (bytes[0] == markup_header && state.line_begins)
        add_warning(state.line, header_as_text, bytes + 1, name_span(bytes + 1, length - 1), state.named ? 0 : 1);
    add_text(bytes, length);
    pass_over(bytes, length);
}

void warn_line(const char *line, std::size_t length)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(line);
    std::size_t text = length; // where text not yet taken begins; length: none
    auto take_text_so_far = [&](std::size_t end) {
        if (text < end)
            take_text(line + text, end - text);
        text = length;
    };
    for (std::size_t i = 0; i < length;) {
        std::size_t taken;
        switch (cut_take_line(&state.cut, bytes + i, length - i, &taken)) {
        case cut_event::header:
            take_text_so_far(i);
            state.header_line = state.line;
            pass_over(line + i, taken);
            break;
        case cut_event::none: // the header line after its '.'
            pass_over(line + i, taken);
            break;
        case cut_event::topic:
            topic_begins();
            text = i; // the first text byte
            break;
        case cut_event::text:
            if (text == length)
                text = i;
            break;
        }
        i += taken;
    }
    take_text_so_far(length);
}

bool warn_plain_line(std::size_t length)
{
    if (!state.named || !state.line_begins || state.in_line || !cut_take_text_line(&state.cut))
        return false;
    // What add_text and end_stored_line do with such a line: it is counted,
    // and it has no link and is not too long.
    ++state.lines;
    if (state.bytes < text_room())
        ++state.lines_shown;
    state.bytes += length;
    ++state.line;
    return true;
}

// The end of the source, as the compile pass meets it.
static void end_source()
{
    if (cut_end(&state.cut) == cut_event::topic) {
        topic_begins();
        add_text("\n", 1); // a header line that ends the source: one empty line
    }
    end_topic();
    state.named = false;
}

static bool defined(const char *name, std::size_t length)
{
    return length > 0 && length <= static_cast<std::size_t>(markup_name_max) &&
           state.topics.count(upper_name(name, length)) > 0;
}

// Built by appending: g++ 12 at -O2 warns falsely (-Wrestrict) on "'" + string.
static std::string quoted(const warning &w)
{
    std::string text(1, '\'');
    text.append(w.name, w.name_length);
    text += '\'';
    return text;
}

static std::string warning_text(const warning &w, const char *missing_topic)
{
    switch (w.kind) {
    case link_undefined:
        return "link to " + quoted(w) + ", a topic the source does not define" + missing_topic;
    case link_empty:
        return std::string("empty link: it names no topic") + missing_topic;
    case plain_link_quote:
        return "plain link " + quoted(w) +
               " is followed by a double quote on its line: the viewer shows the quoted text as this link";
    case name_again:
        return "topic " + quoted(w) + " is defined again (first at line " + std::to_string(w.value) +
               "): the viewer finds only the last one";
    case too_many_lines:
        return "topic " + quoted(w) + " has " + std::to_string(w.value) +
               " lines: the viewer refuses a topic of more than " +
               std::to_string(markup_page_lines * markup_pages_max) + " (Number of Pages Exceeded)";
    case too_many_bytes:
        return "topic " + quoted(w) + " holds " + std::to_string(w.value) +
               " bytes of text: the viewer shows only the first " + std::to_string(text_room());
    case text_before:
        return "text before the first topic header: no topic shows it";
    case header_as_text:
        return "header line of " + quoted(w) + " is stored as text " +
               (w.value ? "before the first topic" : "of the topic above") +
               ": a header line right after a header line, or after one empty line, begins no topic";
    case header_too_long:
        return "header line of " + quoted(w) + " is longer than " + std::to_string(markup_line_read) +
               " characters: its rest is stored as the topic's first line";
    case line_too_long:
        return "line of " + std::to_string(w.value) + (state.unicode ? " columns" : " characters") +
               ": the viewer draws only the first " + std::to_string(markup_drawn_line_max);
    case zero_byte:
        return "zero byte in topic " + quoted(w) + ": the viewer ends the topic there";
    case no_index:
        return std::string("no topic INDEX: qsview started without a topic shows ") +
               (defined(markup_default_topic, std::strlen(markup_default_topic)) ? "_DEFAULT" : "\"No Help Text\"");
    case no_cp437: {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(w.value));
        return std::string(code) + " has no code page 437 character: stored as '?' (--unicode keeps it)";
    }
    case width_disputed: {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(w.value));
        return std::string(code) +
               (unicode_is_variation_selector(static_cast<char32_t>(w.value)) ? " (variation selector)"
                : w.value == unicode_zero_width_joiner                        ? " (zero-width joiner)"
                                                                              : " (emoji skin tone)") +
               ": terminals disagree on the width of the sequence it is part of";
    }
    }
    return "";
}

void warn_unmapped(uint32_t line, uint32_t code_point) { add_warning(line, no_cp437, nullptr, 0, code_point); }

// The warnings about the names of host_topics that the source lacks, one a
// line, appended to text. False when host_topics cannot be read.
static bool host_topic_warnings(std::string *text, const char *source_name, std::FILE *host_topics,
                                const char *host_topics_name, const char *missing_topic)
{
    std::string name;
    uint32_t line = 0;
    for (int c = 0; c != EOF;) {
        c = std::fgetc(host_topics);
        if (c != EOF && c != '\n') {
            name.push_back(static_cast<char>(c));
            continue;
        }
        if (c == EOF && name.empty())
            break;
        ++line;
        std::size_t first = name.find_first_not_of(" \t\r\v\f");
        if (first != std::string::npos) {
            name = name.substr(first, name.find_last_not_of(" \t\r\v\f") - first + 1);
            if (!defined(name.data(), name.size()))
                *text += std::string(host_topics_name) + ":" + std::to_string(line) + ": warning: topic '" + name +
                         "' is not defined in " + source_name + missing_topic + "\n";
        }
        name.clear();
    }
    return !std::ferror(host_topics);
}

int warn_report(std::FILE *out, const char *source_name, std::FILE *host_topics, const char *host_topics_name)
{
    end_source();
    std::vector<warning> &warnings = state.warnings;
    // Links to names that a later header defined are not warnings.
    warnings.erase(
        std::remove_if(warnings.begin(), warnings.end(),
                       [](const warning &w) { return w.kind == link_undefined && defined(w.name, w.name_length); }),
        warnings.end());
    if (!defined(markup_index_topic, std::strlen(markup_index_topic)))
        add_warning(0, no_index, nullptr, 0, 0);
    // Warnings about the whole source come after those with a line.
    std::stable_sort(warnings.begin(), warnings.end(), [](const warning &a, const warning &b) {
        return (a.line ? a.line : UINT32_MAX) < (b.line ? b.line : UINT32_MAX);
    });
    const char *missing_topic =
        defined(markup_default_topic, std::strlen(markup_default_topic)) ? ": the reader gets _DEFAULT" : "";
    // Read first, so that a file that cannot be read leaves nothing half printed.
    std::string host_text;
    if (host_topics && !host_topic_warnings(&host_text, source_name, host_topics, host_topics_name, missing_topic))
        return -1;
    for (const warning &w : warnings) {
        if (w.line)
            std::fprintf(out, "%s:%u: warning: %s\n", source_name, static_cast<unsigned>(w.line),
                         warning_text(w, missing_topic).c_str());
        else
            std::fprintf(out, "%s: warning: %s\n", source_name, warning_text(w, missing_topic).c_str());
    }
    int count = static_cast<int>(warnings.size());
    count += static_cast<int>(std::count(host_text.begin(), host_text.end(), '\n'));
    std::fputs(host_text.c_str(), out);
    return count;
}

} // namespace qs
