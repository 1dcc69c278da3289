// What qsdump's commands share beyond the command line: a help file's topics
// read as the viewer reads them and the viewer's lookup of a topic by name
// (a topic's lines are taken apart by engine/plain_text.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/plain_text.h"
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

} // namespace qs
