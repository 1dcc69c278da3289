#include "format/topic_cut.h"

#include "format/scan.h"
#include "format/unicode_text.h"

#include <algorithm>
#include <cstring>

namespace qs {

void trim_header_line(char *line)
{
    if (*line == '\0')
        return;
    char *end = line;
    while (*end != '\0' && !markup_is_space(static_cast<unsigned char>(*end)))
        ++end;
    end[0] = '\n';
    end[1] = '\0';
}

// The topic begins with c as its first text byte.
static cut_event begin_text(topic_cut *cut, unsigned char c, bool named)
{
    cut->named = named;
    cut->first_byte = c;
    cut->phase = cut_phase::text;
    cut->line_start = false; // the first text byte never counts as the line feed before a header line
    return cut_event::topic;
}

static cut_event begin_header(topic_cut *cut)
{
    cut->phase = cut_phase::header;
    cut->header_length = 0;
    cut->header_full = false;
    cut->header_columns = cut->header_bytes = 0;
    return cut_event::header;
}

// The header phase of a Unicode source: whole characters, up to and
// including a line feed, within markup_line_read columns. A zero-width
// character after the last column still belongs to the line, so the line
// ends only when a character that does not fit is seen; when that is the
// first of the bytes, it is the topic's first text byte.
static cut_event take_unicode_header(topic_cut *cut, const unsigned char *bytes, std::size_t n, std::size_t *taken)
{
    unicode_piece piece = {cut->header_columns, cut->header_bytes};
    std::size_t at = 0;
    while (at < n) {
        unicode_char c = unicode_char_at(bytes + at, n - at);
        if (!unicode_piece_takes(piece, c)) {
            cut->header_full = true;
            if (at == 0) {
                *taken = 1;
                return begin_text(cut, bytes[0], true);
            }
            cut->phase = cut_phase::first_byte;
            break;
        }
        unicode_piece_add(&piece, c);
        for (int k = 0; k < c.length && cut->header_length < markup_line_read; ++k)
            cut->header[cut->header_length++] = static_cast<char>(bytes[at + static_cast<std::size_t>(k)]);
        at += static_cast<std::size_t>(c.length);
        if (c.code_point == static_cast<char32_t>(markup_line_feed)) {
            cut->phase = cut_phase::first_byte;
            break;
        }
    }
    cut->header_columns = piece.columns;
    cut->header_bytes = piece.bytes;
    *taken = at;
    return cut_event::none;
}

cut_event cut_take(topic_cut *cut, const unsigned char *bytes, std::size_t n, std::size_t most, std::size_t *taken)
{
    switch (cut->phase) {
    case cut_phase::source_start:
        *taken = 1;
        if (bytes[0] == markup_header)
            return begin_header(cut);
        return begin_text(cut, bytes[0], false);
    case cut_phase::header: {
        if (cut->unicode)
            return take_unicode_header(cut, bytes, n, taken);
        // The header line as the reading gives a line: up to a line feed, at
        // most markup_line_read bytes.
        std::size_t room = static_cast<std::size_t>(markup_line_read) - cut->header_length;
        std::size_t length = std::min(n, room);
        const void *line_feed = std::memchr(bytes, markup_line_feed, length);
        if (line_feed)
            length = static_cast<std::size_t>(static_cast<const unsigned char *>(line_feed) - bytes) + 1;
        std::memcpy(cut->header + cut->header_length, bytes, length);
        cut->header_length = static_cast<uint8_t>(cut->header_length + length);
        if (line_feed || cut->header_length == markup_line_read)
            cut->phase = cut_phase::first_byte;
        *taken = length;
        return cut_event::none;
    }
    case cut_phase::first_byte:
        *taken = 1;
        return begin_text(cut, bytes[0], true);
    case cut_phase::text: {
        if (cut->line_start && bytes[0] == markup_header) {
            // The line feed before the '.' was the topic's last text byte.
            *taken = 1;
            return begin_header(cut);
        }
        std::size_t length = std::min(n, most);
        // The text goes on to the line feed before the next header line, or
        // to the end of the bytes: a header line only begins after a line feed.
        std::size_t line_feed = scan_header_break(bytes, length);
        if (line_feed < length)
            length = line_feed + 1;
        if (length > 0)
            cut->line_start = bytes[length - 1] == markup_line_feed;
        *taken = length;
        return cut_event::text;
    }
    case cut_phase::ended:
        break;
    }
    *taken = 0;
    return cut_event::none;
}

cut_event cut_end(topic_cut *cut)
{
    cut_phase phase = cut->phase;
    cut->phase = cut_phase::ended;
    if (phase == cut_phase::header || phase == cut_phase::first_byte) {
        // A header line that ended the source: one empty line as text, so
        // that every viewer shows an empty page.
        begin_text(cut, markup_line_feed, true);
        cut->phase = cut_phase::ended;
        return cut_event::topic;
    }
    return cut_event::none;
}

std::size_t cut_header_in_text(const unsigned char *text, std::size_t n, std::size_t from)
{
    // The cut as it stands in the text at from: the first byte never counts
    // as the line feed before a header line.
    topic_cut cut;
    cut.phase = cut_phase::text;
    cut.named = true;
    cut.line_start = from >= 2 && text[from - 1] == markup_line_feed;
    for (std::size_t at = from; at < n;) {
        std::size_t taken;
        if (cut_take(&cut, text + at, n - at, SIZE_MAX, &taken) == cut_event::header)
            return at;
        at += taken;
    }
    return n;
}

void header_count::add(const unsigned char *bytes, std::size_t n)
{
    count += static_cast<long>(scan_header_pieces(bytes, n, &column));
}

} // namespace qs
