// qsdump's html command: a help file as a static web site, one page per
// topic, an index page and one stylesheet; no script. Two looks: a
// documentation site to read (the default), or the topic as the viewer shows
// it (its text in fixed-width blocks in the help window's colours, a block
// to each page of the viewer). Also the file names it gives topics' pages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qs {

// The stylesheet every page uses; the page for INDEX, or the list of every
// topic when the file has none; the page a link without a topic leads to
// when the file has no _DEFAULT either.
constexpr const char *html_stylesheet_name = "quillscope.css";
constexpr const char *html_index_name = "index.html";
constexpr const char *html_no_help_name = "no.help.html";

// The file name of the page for the topic named name (its stored bytes,
// zero-ended): lower-case letters, digits, '_' and '-', then ".html", so that
// no file system refuses it and no URL has to escape it. A name that does not
// come back from that alone (stored lower-case letters, other bytes, a
// device name some systems reserve) also carries its bytes in hexadecimal
// before ".html", so that two names never share a file, even where file
// names ignore case. It depends on the name alone.
std::string html_file_name(const char *name);

enum class html_style { readable, terminal };

// Writes the site for the help file in data into dir: the stylesheet, one page
// per topic the viewer can tell apart (named by html_file_name; INDEX's is
// index.html), a list of every topic as index.html when there is no INDEX,
// and a "No Help Available" page when a link leads to no topic and there is
// no _DEFAULT. dir is created when missing, its parent is not; files of the
// same names are replaced, each written whole beside its place and then
// renamed into it. Returns 0, or 1 with the reason on err: a damaged help
// file (nothing is written then), or a directory or file that cannot be
// made (the files before it stay written). The readable look names the site
// after INDEX's first line, or site_name when there is no INDEX.
int dump_html(const uint8_t *data, std::size_t size, const char *dir, std::FILE *err,
              html_style style = html_style::readable, const char *site_name = "Help");

} // namespace qs
