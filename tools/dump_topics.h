// What qsdump's commands share beyond the command line: a help file's topics
// read as the viewer reads them, the viewer's lookup of a topic by name, and
// the viewer's lines of a topic taken apart into text and links.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/page_internal.h"
#include "format/topic_index.h"

namespace qs {

// A topic record and the text the viewer shows for it.
struct dump_topic {
    std::string name;          // as stored, up to its first zero byte
    std::vector<uint8_t> text; // the viewer's text buffer: at most 9999 bytes of text (of a Unicode
                               // file, unicode_text_buffer - 1), then zeros
    bool hidden;               // a later record of the same name hides it from the viewer
    text_kind kind;            // the file's: the text's bytes are code page 437 or UTF-8
};

// Every topic record in file order, each expanded as the viewer expands it.
// false when the file is damaged (no terminator record, a topic that cannot
// be decoded), with one line per reason on err ("qsdump: ..."); topics then
// holds what could be read.
bool dump_read_topics(const uint8_t *data, std::size_t size, std::vector<dump_topic> *topics, std::FILE *err);

// The index of the topic the viewer finds for name (length bytes, any case):
// the later of two of one name. -1 when there is none.
int dump_find_topic(const std::vector<dump_topic> &topics, const char *name, std::size_t length);

// What a line of a topic is made of, in order: runs of plain text, links,
// and the end of the line.
struct dump_line_pieces {
    std::function<void(const char *begin, const char *end)> text;
    std::function<void(const help_link_span &link)> link;
    std::function<void()> line_end;
};
// Takes the viewer's lines of a zero-ended text apart: each line cut where the
// viewer cuts it (its line feed not among its text; a Unicode text's at
// markup_drawn_line_max columns, between characters), links read with the
// viewer's rules. Every line ends with line_end, the last one too.
void dump_shown_lines(const uint8_t *text, const dump_line_pieces &pieces, text_kind kind = text_kind::cp437);

} // namespace qs
