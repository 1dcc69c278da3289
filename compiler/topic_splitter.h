// Cuts a help source into topics for the compile pass, by the one definition
// of where a topic begins (format/topic_cut.h): a topic begins at a header
// line or, for text before the first header, at the source's first byte, and
// its text runs up to the next header line or the end of the source. The
// streaming pass and the batches of the pool both read the source through it.
#pragma once
#include "compiler/source.h"
#include "format/markup.h"
#include "format/topic_cut.h"

#include <cstddef>

namespace qs {

// Where the cut through one source stands. Set up by split_start and kept by
// the functions below; callers may read ended and in_topic.
struct topic_splitter {
    source_file *source;
    topic_cut cut;
    bool ended;    // the source is used up
    bool in_topic; // a topic has begun and its text has not ended
};

// A topic as it begins.
struct split_topic {
    bool named;                    // false for text before the first header line
    char name[markup_line_buffer]; // the header line cut by trim_header_line; empty when not named
    unsigned char first_byte;      // the topic's first text byte
};

// A run of a topic's text: bytes in the source's buffer, valid until the
// source is read again.
struct split_run {
    const unsigned char *bytes;
    std::size_t length;
};

// Starts the cut at the source's current position, which must be its first byte.
void split_start(topic_splitter *split, source_file *source);

// Begins the next topic: reads its header line, when it has one, and its
// first text byte into *topic. A header line that ends the source gives its
// topic one line feed as text, so that every viewer shows an empty page.
// False, with *topic untouched, when the source has no more topics (an
// empty source has none). Only between topics: never while in_topic.
bool split_next_topic(topic_splitter *split, split_topic *topic);

// The next run of the current topic's text after its first byte: the bytes
// ready in the source's buffer up to and including the line feed before the
// next header line, but at most `most` bytes (none when most is 0), taken
// from the source. False, with *run untouched, when the
// topic's text has ended: at the end of the source, or where a header line
// begins (its '.' is taken, for split_next_topic).
bool split_next_run(topic_splitter *split, std::size_t most, split_run *run);

} // namespace qs
