// Searching the open help file for a text, as the display shows its topics:
// the text searched for, a cache of every topic's shown text (built by the
// first search, released by help_close) and finding the next or the previous
// match, topic after topic in file order.
#pragma once
#include <cstdint>

namespace qs {

// Where a match begins: the topic's offset, its line (0-based) and the column
// of the line as drawn (0-based, links counted as their shown text).
struct search_place {
    uint32_t topic;
    int line;
    int column;
    int columns; // the columns the match takes as drawn
};

// Makes text (not empty, at most input_box_room_max characters; UTF-8 of at
// most input_box_text_max bytes when the open file is a Unicode one) the
// text searched for; case is ignored (Unicode: by simple case folding, and
// canonically equivalent texts are equal). The previous one is forgotten.
void search_set_text(const char *text);
// Characters of the text searched for; 0 before the first search_set_text.
int search_text_length();

enum class search_outcome {
    found,
    not_found,
    no_memory, // the cache could not be built
};
// Finds a match in the topics the display can show (those of more than
// markup_pages_max pages, and those whose code stream is broken, are passed
// over). forward: the first match beginning at or after column of line of
// topic, then in the topics after it, wrapping around to the first topic and
// on to the start place. Otherwise the last match beginning before that
// place, then in the topics before it, wrapping around to the last one. A
// line past the topic's last means its end. A topic that is not in the file
// (an offset no record has) starts a forward search at the first topic and a
// backward one at the end of the last. The first call after the file was
// opened reads the whole file to build the cache.
search_outcome search_find(uint32_t topic, int line, int column, bool forward, search_place *found);
// Where searching again in topic, page page shown, starts: just past the
// last match (forward) or at it, while last (nullptr when there is none) is
// on that page; else the top of the page (forward) or its end.
void search_again_from(const search_place *last, uint32_t topic, int page, bool forward, int *line, int *column);

// Releases the cache and forgets the text searched for (help_close).
void search_release();

} // namespace qs
