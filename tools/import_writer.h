// qsimport's output: INDEX's title and contents list, and each planned topic
// written as help source, a topic longer than the viewer shows split into
// parts (NAME, NAME_2, ...) linked to the part before and after.
#pragma once
#include "tools/import_plan.h"

#include <string>

namespace qs {

// INDEX's first lines: the document's title as a heading. Before any file's text.
void writer_title(plan_document *doc);
// INDEX's contents list, after every file's text: a link to every topic,
// indented by its level, under a heading of each file when there are several.
void writer_contents(plan_document *doc);
// t appended to out as help source, trailing blank lines left out (an empty
// topic gets its heading as text); the names of its parts are kept in doc.
void writer_topic(plan_document *doc, plan_topic &t, std::string &out);

} // namespace qs
