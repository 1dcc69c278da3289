#include "compiler/topic_splitter.h"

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

void split_start(topic_splitter *split, source_file *source)
{
    *split = topic_splitter{};
    split->source = source;
}

bool split_next_topic(topic_splitter *split, split_topic *topic)
{
    if (split->ended)
        return false;
    source_file *source = split->source;
    bool named = split->header_read;
    int c = 0;
    if (!split->begun) {
        split->begun = true;
        c = source_getc(source);
        if (c < 0) {
            split->ended = true; // an empty source: the terminator record alone
            return false;
        }
        named = c == markup_header;
    }
    topic->named = named;
    topic->name[0] = '\0';
    if (named) {
        source_read_line(source, topic->name);
        trim_header_line(topic->name);
        c = source_getc(source);
        if (c < 0)
            c = '\n'; // the header line ended the source: one empty line as text
    }
    topic->first_byte = static_cast<unsigned char>(c);
    split->header_read = false;
    split->in_topic = true;
    split->line_start = false; // the first text byte never counts as the previous byte
    return true;
}

bool split_next_run(topic_splitter *split, std::size_t most, split_run *run)
{
    if (!split->in_topic)
        return false;
    source_file *source = split->source;
    std::size_t available = source_available(source);
    if (available == 0) {
        split->ended = true;
        split->in_topic = false;
        return false;
    }
    const unsigned char *bytes = source->buffer + source->position;
    if (split->line_start && bytes[0] == markup_header) {
        // The line feed before the '.' was the last byte of the topic.
        ++source->position;
        split->header_read = true;
        split->in_topic = false;
        return false;
    }
    std::size_t length = std::min(available, most);
    // The run goes on to the line feed before the next header line, or to the
    // end of what is there: a header line can only begin after a line feed.
    std::size_t line_feed = source_find_header_break(bytes, length);
    if (line_feed < length)
        length = line_feed + 1;
    source->position += length;
    if (length > 0)
        split->line_start = bytes[length - 1] == '\n';
    run->bytes = bytes;
    run->length = length;
    return true;
}

} // namespace qs
