// qsimport's plan of the help source: the files, their headings and the
// topics they open, with a unique topic name for each (and for the parts a
// long topic is split into), the anchors a link may name, and which topic a
// link's address goes to.
#pragma once
#include "tools/import_layout.h"

#include <filesystem>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qs {

struct plan_heading {
    int level;
    bool opens_topic; // levels 1 to 3, not inside a list or a quote
    layout_text text;
    int topic = 0; // the topic it opens or stands in
};

struct plan_file {
    std::string name;
    std::filesystem::path normal;
    std::vector<plan_heading> headings;
    std::unordered_map<std::string, int> anchors; // slug: topic
    bool prelude = false;                         // something stands before its first topic heading
    int first_topic = 0;                          // where a link to the file goes
    int prelude_topic = 0;                        // where its text before the first topic heading goes
};

struct plan_topic {
    std::string name;
    layout_text heading;
    int level; // 0: INDEX or a file's own topic
    int file;
    std::vector<layout_text> lines;
};

struct plan_document {
    std::vector<plan_file> files;
    std::vector<plan_topic> topics;
    std::set<std::string> names;
    layout_text title;
};

// A topic name (at most 18 characters, upper case, each one a letter, a digit,
// '-' or '_') suggested by text, made unique among doc->names and kept there.
std::string plan_unique_name(plan_document *doc, const layout_text &text);
// An anchor of a link as written: percent escapes decoded, lower case.
std::string plan_anchor_of(const std::string &href);
// The file name of a path, without its folders.
std::string plan_base_of(const std::string &name);
// Topics and names for every heading of every file (doc->files filled in by
// the first pass, one file at least), and the document's title.
void plan_topics(plan_document *doc);
// The topic a link's address in file names, -1 for an address outside the
// files, or -2 for an anchor that names no heading.
int plan_link_target(const plan_document *doc, int file, const std::string &href);

} // namespace qs
