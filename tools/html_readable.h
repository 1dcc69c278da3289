// qsdump html's readable look: a topic's lines laid out as a documentation
// page (heading, paragraphs that reflow to the window, list items, headed
// sections, boxes of fixed-width text for tables and examples, web addresses
// as links), the page around it, and its stylesheet. No script.
#pragma once
#include "tools/cut_mark.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qs {

// One line of a topic as the viewer shows it: its characters in UTF-8, and
// its links as byte ranges of text with the file each leads to.
struct html_link {
    std::size_t begin, end;
    std::string href;
};
struct html_line {
    std::string text;
    std::vector<html_link> links; // in order, not overlapping
};

// A topic laid out: its title (the heading, as plain UTF-8 text), the HTML
// of its page's main part, and where its Previous part and Next part links
// lead (empty when it has none).
struct html_topic {
    std::string title;
    std::string body;
    std::string previous, next;
};

// The mark qsimport cuts web addresses and code lines with, and the words of
// the links it ends each part of a long section with (tools/cut_mark.h).
constexpr const char *html_cut_address_mark = cut_mark_utf8;
constexpr const char *html_previous_part = "Previous part";
constexpr const char *html_next_part = "Next part";

// Lays a topic's lines out. Address links are added, addresses and code
// lines cut with the marker joined first; the first line, when a blank line, a rule or the end
// follows it, is the page's heading and not repeated in the body; a last line
// of nothing but part links becomes the page's part navigation.
html_topic html_readable_topic(std::vector<html_line> lines);

// A whole page: its title is title and then site_title (once when they are
// the same); a header with site_title leading to index_href and the part
// links; then body.
std::string html_readable_page(const std::string &site_title, const std::string &index_href, const html_topic &topic);

// The stylesheet every page of the readable look uses.
std::string html_readable_stylesheet();

// text (UTF-8) with the characters HTML reads as markup escaped, onto out.
void html_put_escaped(std::string *out, const std::string &text);

} // namespace qs
