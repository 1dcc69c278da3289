// Markdown to a help source: md4c parses each file, every heading of levels
// 1 to 3 at the outside of a document begins a topic, INDEX gets the title
// and a contents list, and the text is laid out so that qsmake takes the
// result without a fault and without a warning (other than for characters
// code page 437 lacks, which qsimport --unicode, for qsmake --unicode, keeps),
// whatever the Markdown holds. qsimport's main is
// tools/qsimport.cpp; docs/man/qsimport.1 describes the layout.
#pragma once
#include <string>
#include <vector>

namespace qs {

struct import_file {
    std::string name; // the path as given: links between the files resolve through it
    std::string text; // the Markdown; bytes that are not UTF-8 are read as '?'
};

// The help source (UTF-8) for files, in order: one INDEX, then each file's
// topics. False, with *source unspecified, only when md4c fails (it is out
// of memory).
bool import_markdown(const std::vector<import_file> &files, std::string *source);

} // namespace qs
