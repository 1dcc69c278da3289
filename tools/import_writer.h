// qsimport's output: INDEX's title and contents list, and each planned topic
// written as help source, a topic longer than the viewer shows split into
// parts (NAME, NAME_2, ...) linked to the part before and after, each link
// to a place in the text going to the part that holds it.
#pragma once
#include "tools/import_plan.h"

#include <string>

namespace qs {

// INDEX's first lines: the document's title as a heading. Before any file's text.
void writer_title(plan_document *doc);
// INDEX's contents list, after every file's text: a link to every topic,
// indented by its level below the shallowest of its file, under a heading of
// each file when there are several.
void writer_contents(plan_document *doc);
// Every topic cut into the parts it is written as, and their names kept in
// doc. Before writer_topic, which needs the parts of every topic a link goes to.
void writer_split(plan_document *doc);
// t appended to out as help source, in its parts.
void writer_topic(const plan_document *doc, const plan_topic &t, std::string &out);

} // namespace qs
