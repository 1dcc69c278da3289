// qsdump html's readable look. A help text is laid out for a 66-column
// window by hand; this module reads that layout back: lines an author
// wrapped become paragraphs that reflow, lines that start with a bullet or a
// number become list items, a line underlined with a rule becomes a heading,
// and whatever is aligned in columns or drawn with box characters stays as
// it was written, in a box of its own that scrolls sideways when the window
// is narrow.
#include "tools/html_readable.h"

#include <algorithm>
#include <cstring>

#include "tools/dump_html.h"

namespace qs {

namespace {

// A line an author wrapped is one that could not take the next line's first
// word: authors wrap between 56 and 78 columns, so a line that leaves the
// word room within this many columns was ended on purpose.
constexpr std::size_t wrapped_width = 55;

// Nesting levels of list items the stylesheet indents.
constexpr int list_depth_max = 4;

const char *const address_starts[] = {"https://", "http://"};

// The code point of the UTF-8 sequence at text[*at], *at moved past it.
char32_t next_char(const std::string &text, std::size_t *at)
{
    unsigned char c = static_cast<unsigned char>(text[*at]);
    int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    ++*at;
    for (int k = 1; k < length && *at < text.size(); ++k, ++*at)
        point = point << 6 | (static_cast<unsigned char>(text[*at]) & 0x3F);
    return point;
}

std::size_t columns(const std::string &text, std::size_t begin = 0, std::size_t end = std::string::npos)
{
    end = std::min(end, text.size());
    std::size_t count = 0;
    for (std::size_t i = begin; i < end; ++i)
        count += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return count;
}

std::size_t indent_of(const std::string &text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return i;
}

// The end of text without its trailing blanks.
std::size_t trimmed_end(const std::string &text)
{
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return end;
}

bool blank(const html_line &line) { return indent_of(line.text) == line.text.size(); }

// Box drawing and block characters: a table or a picture.
bool has_box_characters(const std::string &text)
{
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = next_char(text, &at);
        if (c >= 0x2500 && c <= 0x259F)
            return true;
    }
    return false;
}

// Blanks that align columns: two or more inside the line, except the two
// that some writers put after a full stop.
bool has_gap(const std::string &text)
{
    std::size_t begin = indent_of(text), end = trimmed_end(text);
    for (std::size_t i = begin; i + 1 < end; ++i) {
        if (text[i] != ' ' || text[i + 1] != ' ')
            continue;
        bool after_stop = i > begin && std::strchr(".!?:", text[i - 1]) && (i + 2 >= end || text[i + 2] != ' ');
        if (!after_stop)
            return true;
        ++i;
    }
    return false;
}

// A line of one character repeated, such as a heading's underline.
bool is_rule(const html_line &line)
{
    static const char32_t rule_characters[] = {U'\u2500', U'\u2550', U'\u2501', U'\u2261', '-', '=', '_', '*', '~'};
    std::size_t at = indent_of(line.text), end = trimmed_end(line.text);
    if (at >= end || columns(line.text, at, end) < 3)
        return false;
    char32_t first = next_char(line.text, &at);
    if (std::find(std::begin(rule_characters), std::end(rule_characters), first) == std::end(rule_characters))
        return false;
    while (at < end)
        if (next_char(line.text, &at) != first)
            return false;
    return true;
}

// A list item's marker: the byte length of the marker itself, with the
// item's text beginning at *text_at; 0 when the line is no list item.
std::size_t list_marker(const std::string &text, std::size_t *text_at)
{
    static const char32_t bullets[] = {'-',       '*',       '+',       U'\u2022', U'\u2219',
                                       U'\u00B7', U'\u25E6', U'\u25CB', U'\u25BA', U'\u25A0'};
    std::size_t begin = indent_of(text), at = begin;
    if (at >= text.size())
        return 0;
    std::size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
        ++at;
        ++digits;
    }
    if (digits > 0) {
        if (at >= text.size() || (text[at] != '.' && text[at] != ')'))
            return 0;
        ++at;
    } else {
        char32_t c = next_char(text, &at);
        if (std::find(std::begin(bullets), std::end(bullets), c) == std::end(bullets))
            return 0;
    }
    if (at >= text.size() || text[at] != ' ')
        return 0;
    std::size_t marker_end = at;
    while (at < text.size() && text[at] == ' ')
        ++at;
    if (at >= trimmed_end(text))
        return 0;
    *text_at = at;
    return marker_end - begin;
}

// A heading: a line of text with a rule under it about as long as it.
bool is_underlined(const html_line &line, const html_line &under)
{
    if (!is_rule(under) || is_rule(line) || blank(line) || has_gap(line.text) || has_box_characters(line.text))
        return false;
    std::size_t text = columns(line.text, indent_of(line.text), trimmed_end(line.text));
    std::size_t rule = columns(under.text, indent_of(under.text), trimmed_end(under.text));
    return rule + 3 >= text && rule <= text + 3;
}

bool is_list_item(const html_line &line)
{
    std::size_t text_at;
    return list_marker(line.text, &text_at) > 0;
}

// Text that can reflow: no columns, no boxes.
bool flows(const html_line &line) { return !has_gap(line.text) && !has_box_characters(line.text); }

// Where a paragraph or a list item may begin; any other line that is not
// blank belongs to a box of fixed-width text.
bool starts_flow(const html_line &line) { return flows(line) && (indent_of(line.text) == 0 || is_list_item(line)); }

// The bytes of text[begin, end) as HTML, the links among them as links (a
// link cut by the range keeps the part inside).
void put_range(std::string *out, const html_line &line, std::size_t begin, std::size_t end)
{
    std::size_t at = begin;
    for (const html_link &link : line.links) {
        std::size_t from = std::max(link.begin, begin), to = std::min(link.end, end);
        if (from >= to)
            continue;
        html_put_escaped(out, line.text.substr(at, from - at));
        *out += "<a href=\"";
        html_put_escaped(out, link.href);
        *out += "\">";
        html_put_escaped(out, line.text.substr(from, to - from));
        *out += "</a>";
        at = to;
    }
    if (at < end)
        html_put_escaped(out, line.text.substr(at, end - at));
}

// Where a web address starting at text[begin] ends: at a blank or a
// character that cannot stand in one, less the punctuation that ends a
// sentence around it.
std::size_t address_end(const std::string &text, std::size_t begin)
{
    std::size_t end = begin;
    while (end < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[end]);
        if (c <= ' ' || c >= 0x7F || std::strchr("<>\"`{}|\\^", c))
            break;
        ++end;
    }
    for (;;) {
        char last = end > begin ? text[end - 1] : 0;
        if (last && std::strchr(".,;:!?'", last)) {
            --end;
            continue;
        }
        if (last == ')' &&
            std::count(text.begin() + static_cast<long>(begin), text.begin() + static_cast<long>(end), '(') <
                std::count(text.begin() + static_cast<long>(begin), text.begin() + static_cast<long>(end), ')')) {
            --end;
            continue;
        }
        return end;
    }
}

// Where the web address that text ends with begins, or npos.
std::size_t trailing_address(const std::string &text)
{
    std::size_t word = text.rfind(' ');
    word = word == std::string::npos ? 0 : word + 1;
    for (const char *start : address_starts) {
        std::size_t at = text.find(start, word);
        if (at != std::string::npos && address_end(text, at) == text.size() && text.size() > at + std::strlen(start))
            return at;
    }
    return std::string::npos;
}

bool inside_link(const html_line &line, std::size_t at)
{
    for (const html_link &link : line.links)
        if (at >= link.begin && at < link.end)
            return true;
    return false;
}

// Joins each line qsimport cut with the marker at its end with the rest of
// it on the next line: a web address goes on right after the next line's
// indentation; a folded line of fixed-width text (a long line of code) after
// the indentation the two lines share. A line of fixed-width text ends with
// the marker only when it filled its line, and its rest is no table's rule.
void join_cut_lines(std::vector<html_line> *lines)
{
    const std::string mark = html_cut_address_mark;
    constexpr std::size_t folded_min = 40;
    for (std::size_t i = 0; i + 1 < lines->size();) {
        html_line &line = (*lines)[i];
        html_line &next = (*lines)[i + 1];
        std::size_t end = trimmed_end(line.text);
        bool marked = end >= mark.size() && line.text.compare(end - mark.size(), mark.size(), mark) == 0 &&
                      !inside_link(line, end - mark.size()) && !blank(next);
        std::size_t rest = std::string::npos;
        if (marked && trailing_address(line.text.substr(0, end - mark.size())) != std::string::npos)
            rest = indent_of(next.text);
        else if (marked && !starts_flow(line) && columns(line.text, 0, end) >= folded_min &&
                 !has_box_characters(next.text))
            rest = std::min(indent_of(next.text), indent_of(line.text));
        if (rest == std::string::npos) {
            ++i;
            continue;
        }
        line.text.resize(end - mark.size());
        std::size_t shift = line.text.size();
        line.text += next.text.substr(rest);
        for (html_link link : next.links) {
            if (link.end <= rest)
                continue;
            link.begin = std::max(link.begin, rest) - rest + shift;
            link.end = link.end - rest + shift;
            line.links.push_back(link);
        }
        lines->erase(lines->begin() + static_cast<long>(i) + 1);
    }
}

// Makes each web address outside the links a link to itself.
void link_addresses(html_line *line)
{
    std::vector<html_link> found;
    for (std::size_t at = 0; at < line->text.size();) {
        std::size_t begin = std::string::npos;
        for (const char *start : address_starts)
            begin = std::min(begin, line->text.find(start, at));
        if (begin == std::string::npos)
            break;
        std::size_t end = address_end(line->text, begin);
        // An address cut with the marker but not joined (the marker stands
        // inside the line) would lead to the wrong place: it stays text.
        bool whole = end > begin + std::strlen("http://") + 1 &&
                     line->text.compare(end, std::strlen(html_cut_address_mark), html_cut_address_mark) != 0;
        for (std::size_t k = begin; whole && k < end; ++k)
            whole = !inside_link(*line, k);
        if (whole)
            found.push_back({begin, end, line->text.substr(begin, end - begin)});
        at = std::max(end, begin + 1);
    }
    if (found.empty())
        return;
    line->links.insert(line->links.end(), found.begin(), found.end());
    std::sort(line->links.begin(), line->links.end(),
              [](const html_link &a, const html_link &b) { return a.begin < b.begin; });
}

// A line's text without its indentation and trailing blanks.
std::string plain(const html_line &line)
{
    std::size_t begin = indent_of(line.text);
    return line.text.substr(begin, trimmed_end(line.text) - begin);
}

// A last line of nothing but Previous part and Next part links: their
// targets, and true.
bool part_links(const html_line &line, std::string *previous, std::string *next)
{
    if (line.links.empty())
        return false;
    std::size_t at = 0;
    std::string found_previous, found_next;
    for (const html_link &link : line.links) {
        for (; at < link.begin; ++at)
            if (line.text[at] != ' ')
                return false;
        std::string shown = line.text.substr(link.begin, link.end - link.begin);
        if (shown == html_previous_part && found_previous.empty())
            found_previous = link.href;
        else if (shown == html_next_part && found_next.empty())
            found_next = link.href;
        else
            return false;
        at = link.end;
    }
    if (at < line.text.size() && indent_of(line.text.substr(at)) != line.text.size() - at)
        return false;
    *previous = found_previous;
    *next = found_next;
    return true;
}

bool starts_with_link(const html_line &line)
{
    return !line.links.empty() && line.links[0].begin <= indent_of(line.text);
}

// Builds the body of a page, block by block.
struct layout {
    const std::vector<html_line> &lines;
    std::string out;
    std::vector<std::size_t> open_items; // the indentation of the list items around
    std::vector<std::string> rules;      // the underlines of the headings met, in order

    // The end of a list of links from lines[i] to the next blank line: each
    // line begins with a link, or goes on with the line above it, indented
    // deeper. i itself when there is none.
    std::size_t link_list_end(std::size_t i) const
    {
        std::size_t link_lines = 0, item_indent = 0, j = i;
        for (; j < lines.size() && !blank(lines[j]); ++j) {
            const html_line &line = lines[j];
            if (!flows(line))
                return i;
            if (starts_with_link(line)) {
                ++link_lines;
                item_indent = indent_of(line.text);
            } else if (j == i || indent_of(line.text) <= item_indent) {
                return i;
            }
        }
        return link_lines >= 2 ? j : i;
    }

    // Lines [i, end) as a list of links, indented as they were.
    void link_list(std::size_t i, std::size_t end)
    {
        std::vector<std::size_t> levels;
        out += "<ul class=\"links\">\n";
        for (; i < end; ++i) {
            const html_line &line = lines[i];
            std::size_t indent = indent_of(line.text);
            while (!levels.empty() && levels.back() >= indent)
                levels.pop_back();
            int depth = static_cast<int>(std::min<std::size_t>(levels.size(), list_depth_max));
            levels.push_back(indent);
            out += depth > 0 ? "<li class=\"depth" + std::to_string(depth) + "\">" : std::string("<li>");
            put_range(&out, line, indent, trimmed_end(line.text));
            for (; i + 1 < end && !starts_with_link(lines[i + 1]); ++i) {
                out += '\n';
                put_range(&out, lines[i + 1], indent_of(lines[i + 1].text), trimmed_end(lines[i + 1].text));
            }
            out += "</li>\n";
        }
        out += "</ul>\n";
        open_items.clear();
    }

    // Lines [i, ...) of a paragraph that starts at lines[i]; returns the
    // line after it.
    std::size_t paragraph(std::size_t i)
    {
        const html_line &first = lines[i];
        std::size_t text_at = indent_of(first.text);
        std::size_t marker = list_marker(first.text, &text_at);
        std::size_t hang = marker ? columns(first.text, 0, text_at) : 0;
        if (marker) {
            std::size_t indent = indent_of(first.text);
            while (!open_items.empty() && open_items.back() >= indent)
                open_items.pop_back();
            int depth = static_cast<int>(std::min<std::size_t>(open_items.size(), list_depth_max));
            open_items.push_back(indent);
            out += "<p class=\"item";
            if (depth > 0)
                out += " depth" + std::to_string(depth);
            out += "\"><span class=\"mark\">";
            html_put_escaped(&out, first.text.substr(indent, marker));
            out += " </span>";
        } else {
            open_items.clear();
            out += "<p>";
        }
        put_range(&out, first, text_at, trimmed_end(first.text));
        std::size_t previous = i++;
        for (; i < lines.size(); ++i) {
            const html_line &line = lines[i];
            if (blank(line) || is_rule(line) || !flows(line) || is_list_item(line) || indent_of(line.text) != hang ||
                (i + 1 < lines.size() && is_underlined(line, lines[i + 1])))
                break;
            const std::string &before = lines[previous].text;
            std::size_t word_end = line.text.find(' ', hang);
            std::size_t word = columns(line.text, hang, word_end);
            bool wrapped = columns(before, 0, trimmed_end(before)) + 1 + word > wrapped_width;
            out += wrapped ? "\n" : "<br>\n";
            put_range(&out, line, hang, trimmed_end(line.text));
            previous = i;
        }
        out += "</p>\n";
        return i;
    }

    // A box of fixed-width text from lines[i]: the lines up to the next
    // paragraph, blank lines between them kept, the indentation they share
    // taken off. Returns the line after it.
    std::size_t box(std::size_t i)
    {
        std::size_t end = i;
        for (std::size_t j = i; j < lines.size(); ++j) {
            if (blank(lines[j]))
                continue;
            if (j > i && starts_flow(lines[j]))
                break;
            end = j + 1;
        }
        std::size_t shared = std::string::npos;
        for (std::size_t j = i; j < end; ++j)
            if (!blank(lines[j]))
                shared = std::min(shared, indent_of(lines[j].text));
        out += "<pre>";
        for (std::size_t j = i; j < end; ++j) {
            if (j > i)
                out += '\n';
            if (!blank(lines[j]))
                put_range(&out, lines[j], shared, trimmed_end(lines[j].text));
        }
        out += "</pre>\n";
        return end;
    }

    void heading(const html_line &line, int level)
    {
        std::string tag = "h" + std::to_string(level);
        out += "<" + tag + ">";
        put_range(&out, line, indent_of(line.text), trimmed_end(line.text));
        out += "</" + tag + ">\n";
        open_items.clear();
    }

    void run(std::size_t i)
    {
        while (i < lines.size()) {
            const html_line &line = lines[i];
            if (blank(line)) {
                ++i;
            } else if (i + 1 < lines.size() && is_underlined(line, lines[i + 1]) && !is_list_item(line)) {
                // Heading levels go by the underlines in the order they
                // first appear, as in plain-text markups.
                std::string rule = plain(lines[i + 1]);
                std::size_t first_end = 0;
                next_char(rule, &first_end);
                rule.resize(first_end);
                std::size_t level = std::find(rules.begin(), rules.end(), rule) - rules.begin();
                if (level == rules.size())
                    rules.push_back(rule);
                heading(line, static_cast<int>(std::min<std::size_t>(level, 2)) + 2);
                i += 2;
            } else if (is_rule(line)) {
                out += "<hr>\n";
                ++i;
            } else if (std::size_t end = link_list_end(i); end > i) {
                link_list(i, end);
                i = end;
            } else if (starts_flow(line)) {
                i = paragraph(i);
            } else {
                i = box(i);
            }
        }
    }
};

} // namespace

void html_put_escaped(std::string *out, const std::string &text)
{
    for (char c : text) {
        switch (c) {
        case '&':
            *out += "&amp;";
            break;
        case '<':
            *out += "&lt;";
            break;
        case '>':
            *out += "&gt;";
            break;
        case '"':
            *out += "&quot;";
            break;
        case '\'':
            *out += "&#39;";
            break;
        default:
            *out += c;
        }
    }
}

html_topic html_readable_topic(std::vector<html_line> lines)
{
    html_topic topic;
    join_cut_lines(&lines);
    for (html_line &line : lines)
        link_addresses(&line);
    std::size_t last = lines.size();
    while (last > 0 && blank(lines[last - 1]))
        --last;
    if (last > 0 && part_links(lines[last - 1], &topic.previous, &topic.next))
        --last;
    lines.resize(last);

    std::size_t first = 0;
    while (first < lines.size() && blank(lines[first]))
        ++first;
    layout body{lines, {}, {}, {}};
    if (first == lines.size())
        return topic;
    topic.title = plain(lines[first]);
    std::size_t after = first + 1;
    bool underlined = after < lines.size() && is_underlined(lines[first], lines[after]);
    if (underlined || after == lines.size() || blank(lines[after])) {
        body.heading(lines[first], 1);
        body.run(after + (underlined ? 1 : 0));
    } else {
        body.run(first);
    }
    topic.body = body.out;
    return topic;
}

std::string html_readable_page(const std::string &site_title, const std::string &index_href, const html_topic &topic)
{
    std::string html =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    if (!topic.title.empty() && topic.title != site_title) {
        html_put_escaped(&html, topic.title);
        html += " \u2014 ";
    }
    html_put_escaped(&html, site_title.empty() ? topic.title : site_title);
    html += "</title>\n<link rel=\"stylesheet\" href=\"";
    html += html_stylesheet_name;
    html += "\">\n";
    std::string parts;
    if (!topic.previous.empty() || !topic.next.empty()) {
        parts = "<nav class=\"parts\" aria-label=\"Parts\">";
        if (!topic.previous.empty()) {
            parts += "<a rel=\"prev\" href=\"";
            html_put_escaped(&parts, topic.previous);
            parts += "\">\u2190 ";
            parts += html_previous_part;
            parts += "</a>";
        }
        if (!topic.next.empty()) {
            parts += "<a rel=\"next\" href=\"";
            html_put_escaped(&parts, topic.next);
            parts += "\">";
            parts += html_next_part;
            parts += " \u2192</a>";
        }
        parts += "</nav>\n";
    }
    html += "</head>\n<body>\n<header>\n<a class=\"site\" href=\"";
    html_put_escaped(&html, index_href);
    html += "\">";
    html_put_escaped(&html, site_title);
    html += "</a>\n" + parts + "</header>\n<main>\n" + topic.body + parts + "</main>\n</body>\n</html>\n";
    return html;
}

std::string html_readable_stylesheet()
{
    return R"(/* A column of text about 65 characters wide where the window allows,
   narrower where it does not; boxes of fixed-width text may take the room
   of 66 columns beside it, and scroll inside themselves when that is more
   than the window has.
   Light or dark as the reader's system is set; every text colour stands
   out from its background by at least 7 : 1 (links in boxes 6.45 : 1). */
:root { --page: #fbfbf8; --text: #1d232b; --link: #0b50b8; --visited: #6a2fa8; --hover: #083a86;
  --focus: #c05000; --box: #eef0f3; --line: #d5d8dc; }
@media (prefers-color-scheme: dark) {
  :root { --page: #16191d; --text: #e3e6ea; --link: #8ab4f8; --visited: #c9a3f5; --hover: #b3cdfa;
    --focus: #ffa657; --box: #22272e; --line: #3a4149; }
}
*, *::before, *::after { box-sizing: border-box; }
html { color-scheme: light dark; -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body { margin: 0; background: var(--page); color: var(--text);
  font: 1.0625rem/1.6 system-ui, -apple-system, "Segoe UI", Roboto, "Noto Sans", "DejaVu Sans", sans-serif; }
header, main { max-width: calc(38rem + 2.5rem); margin: 0 auto; padding: 0 1.25rem; }
main > p, main > h1, main > h2, main > h3, main > h4, ul.links { max-width: 33em; }
header { display: flex; flex-wrap: wrap; align-items: baseline; justify-content: space-between;
  gap: 0.25rem 1.5rem; padding-top: 0.75rem; padding-bottom: 0.75rem; border-bottom: 1px solid var(--line); }
header .site { font-weight: 600; color: var(--text); }
main { padding-bottom: 3rem; }
h1, h2, h3, h4 { line-height: 1.25; overflow-wrap: anywhere; }
h1 { font-size: 1.75rem; margin: 1.5rem 0 1rem; }
h2 { font-size: 1.35rem; margin: 2rem 0 0.75rem; }
h3 { font-size: 1.1rem; margin: 1.5rem 0 0.5rem; }
h4 { font-size: 1rem; margin: 1.25rem 0 0.5rem; }
p { margin: 0 0 1rem; overflow-wrap: anywhere; }
p.item { margin: 0 0 0.4rem; padding-left: 1.75em; text-indent: -1.75em; }
p.item .mark { display: inline-block; min-width: 1.75em; padding-right: 0.4em; text-indent: 0; }
p.item.depth1 { margin-left: 1.75em; }
p.item.depth2 { margin-left: 3.5em; }
p.item.depth3 { margin-left: 5.25em; }
p.item.depth4 { margin-left: 7em; }
a { color: var(--link); text-decoration: underline; text-underline-offset: 0.15em; }
a:visited { color: var(--visited); }
a:hover { color: var(--hover); text-decoration-thickness: 2px; }
a:focus-visible { outline: 3px solid var(--focus); outline-offset: 2px; border-radius: 2px; }
pre { margin: 0 0 1rem; padding: 0.75rem 1rem; overflow-x: auto; background: var(--box); color: var(--text);
  border: 1px solid var(--line); border-radius: 6px;
  font: 0.9rem/1.45 ui-monospace, "DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace; }
@media (max-width: 30rem) { pre { font-size: 0.8rem; padding: 0.6rem 0.75rem; } }
pre:focus-visible { outline: 3px solid var(--focus); outline-offset: 2px; }
hr { border: 0; border-top: 1px solid var(--line); margin: 1.5rem 0; }
ul.topics { padding-left: 1.25rem; }
ul.links { list-style: none; padding: 0; margin: 0 0 1rem; overflow-wrap: anywhere; }
ul.links li { margin: 0 0 0.35rem; }
ul.links li.depth1 { margin-left: 1.5em; }
ul.links li.depth2 { margin-left: 3em; }
ul.links li.depth3 { margin-left: 4.5em; }
ul.links li.depth4 { margin-left: 6em; }
nav.parts { display: flex; flex-wrap: wrap; gap: 0.5rem 1.5rem; }
main nav.parts { margin-top: 2rem; padding-top: 1rem; border-top: 1px solid var(--line); }
)";
}

} // namespace qs
