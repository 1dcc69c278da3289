/*
 * Drives one topic_cut over the source's buffer and hands the pieces out as topics and runs of
 * text. The caller alternates: split_start once, split_next_topic for a header and first byte,
 * then split_next_run until it returns false. The cut keeps its state between calls, so a header
 * line may span two buffer fills.
 */
#include "compiler/topic_splitter.h"

#include <cstdint>
#include <cstring>

namespace qs {

void split_start(topic_splitter *split, source_file *source)
{
    *split = topic_splitter{};
    split->source = source;
    // Read once, so the source must have its Unicode encoding set before this call.
    split->cut.unicode = source->encoding == source_unicode;
}

bool split_next_topic(topic_splitter *split, split_topic *topic)
{
    if (split->ended)
        return false;
    source_file *source = split->source;
    topic_cut *cut = &split->cut;
    // The header line, when there is one, and the first text byte.
    cut_event event;
    do {
        std::size_t available = source_available(source), taken;
        if (available == 0) {
            // A header line that ends the source still gives a topic here; ended stays false until
            // split_next_run meets the end.
            event = cut_end(cut);
            if (event != cut_event::topic) {
                split->ended = true; // an empty source: the terminator record alone
                return false;
            }
            break;
        }
        event = cut_take(cut, source->buffer + source->position, available, SIZE_MAX, &taken);
        // On a topic event this count includes the first text byte, so split_next_run begins after
        // it.
        source->position += taken;
    } while (event != cut_event::topic);
    topic->named = cut->named;
    topic->name[0] = '\0';
    if (cut->named) {
        std::memcpy(topic->name, cut->header, cut->header_length);
        topic->name[cut->header_length] = '\0';
        trim_header_line(topic->name);
    }
    topic->first_byte = cut->first_byte;
    split->in_topic = true;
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
    std::size_t taken;
    cut_event event = cut_take(&split->cut, bytes, available, most, &taken);
    source->position += taken;
    // The '.' is already consumed, and the cut remembers it for the next split_next_topic.
    if (event == cut_event::header) { // the line feed before the '.' was the topic's last byte
        split->in_topic = false;
        return false;
    }
    run->bytes = bytes;
    run->length = taken;
    return true;
}

} // namespace qs
