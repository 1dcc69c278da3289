// qsimport's two passes over a file with md4c's callbacks: the first reads
// its headings into the plan, the second lays its blocks (paragraphs, lists,
// quotes, code, tables, links) out into the lines of the planned topics, with
// the blank lines between blocks that the text of a topic keeps.
#pragma once
#include "tools/import_layout.h"
#include "tools/import_plan.h"

#include <string>
#include <vector>

namespace qs {

// The first pass: file's headings into doc->files[file]. False only when md4c
// fails (it is out of memory).
bool parse_scan_file(plan_document *doc, int file, const std::string &markdown);
// The second pass, after plan_topics: file's text appended to its topics'
// lines. False when md4c fails or reads headings the first pass did not.
bool parse_render_file(plan_document *doc, int file, const std::string &markdown);

// A heading of text and its rule appended to topic's lines, after a blank
// line when blank_before and the topic's last line is not blank; a topic's
// own heading is "(untitled)" when text is empty.
void parse_add_heading(plan_document *doc, int topic, const layout_text &text, int level, bool opens_topic,
                       bool blank_before);
// Lines appended as they are to topic's lines, blank_before as above.
void parse_add_block(plan_document *doc, int topic, const std::vector<layout_text> &block, bool blank_before);

} // namespace qs
