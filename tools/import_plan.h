// qsimport's plan of the help source: the files, their headings and the
// topics they open, with a unique topic name for each (and for the parts a
// long topic is split into), the anchors a link may name, the places in the
// text those anchors stand, and which of them a link's address goes to.
#pragma once
#include "tools/import_layout.h"

#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qs {

// A place a link may go to: a line of a topic. The part of the topic that
// holds the line is known only once the topic is split, so a link to it
// carries a stand-in keyword (plan_target_keyword) until it is written.
struct plan_target {
    int topic = 0;
    long line = -1; // in the topic's lines; -1 until the text is laid out (the topic's first part)
};

struct plan_heading {
    int level;
    bool opens_topic; // levels 1 to 3, not inside a list or a quote
    bool outside;     // not inside a list or a quote
    layout_text text;
    int topic = 0;  // the topic it opens or stands in
    int target = 0; // where a link to it goes
};

struct plan_file {
    std::string name;
    std::filesystem::path normal;
    std::vector<plan_heading> headings;
    // <a name> and <a id> in its raw HTML: the anchor, and how many headings stand before it.
    std::vector<std::pair<std::string, std::size_t>> html_anchors;
    std::unordered_map<std::string, int> anchors; // anchor: target
    bool prelude = false;                         // something stands before its first topic heading
    int first_topic = 0;                          // where a link to the file goes
    int prelude_topic = 0;                        // where its text before the first topic heading goes
};

// Lines [begin, end) of a topic: a block that a split keeps in one part when
// it fits there.
struct plan_span {
    std::size_t begin, end;
};

// A table in a topic's lines: its header row and rule are [begin, body), its
// rows [body, end), each beginning at one of rows.
struct plan_table {
    std::size_t begin, body, end;
    std::vector<std::size_t> rows;
};

struct plan_topic {
    std::string name;
    layout_text heading;
    int level; // 0: INDEX or a file's own topic
    int file;
    std::vector<layout_text> lines;
    std::vector<plan_span> blocks;     // code blocks, tables, list items
    std::vector<plan_table> tables;    // their header rows come again on each page they run onto
    std::vector<std::size_t> headings; // lines where a heading begins: where a split is best made
    // Its level-4 headings (target, text), listed at its beginning when it is split.
    std::vector<std::pair<int, layout_text>> listed;
    std::size_t list_at = 0;             // the line before which that list stands
    std::vector<std::size_t> part_start; // the first line of each part (after the writer splits it)
    std::vector<std::string> part_name;
};

struct plan_document {
    std::vector<plan_file> files;
    std::vector<plan_topic> topics;
    std::vector<plan_target> targets;
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, int> next_number; // name: the number its next clash tries first
    // Part names a split topic keeps (name of the part: name of the topic),
    // from an earlier conversion of the same files: a heading's name that
    // would take one of them is numbered on instead.
    std::unordered_map<std::string, std::string> reserved_parts;
    bool part_name_clashed = false; // a part could not take its own name
    layout_text title;
};

// A topic name (at most 18 characters, upper case, each one a letter, a digit,
// '-' or '_') suggested by text, made unique among doc->names and kept there.
// Clashes are numbered in time linear in the number of names.
std::string plan_unique_name(plan_document *doc, const layout_text &text);
// The name of part k (2, 3, ...) of the topic named name: NAME_k, the name
// shortened only as far as the number needs.
std::string plan_part_name(const std::string &name, std::size_t k);
// An anchor of a link as written: percent escapes decoded, lower case.
std::string plan_anchor_of(const std::string &href);
// The file name of a path, without its folders.
std::string plan_base_of(const std::string &name);
// Topics and names for every heading of every file (doc->files filled in by
// the first pass, one file at least), the targets of their anchors, and the
// document's title.
void plan_topics(plan_document *doc);
// The target a link's address in file names, -1 for an address outside the
// files, or -2 for an anchor that names no heading.
int plan_link_target(const plan_document *doc, int file, const std::string &href);
// The keyword that stands for target in a laid-out line until the writer
// puts the name of the part holding it there: it takes at least as many
// bytes as that name will.
std::string plan_target_keyword(const plan_document *doc, int target);
// The target a stand-in keyword begins at p names, and its length in *length;
// -1 when p holds none.
int plan_target_of(const char32_t *p, const char32_t *end, std::size_t *length);

} // namespace qs
