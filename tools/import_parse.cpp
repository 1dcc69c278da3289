/*
 * Turns Markdown into the laid-out lines of help topics by running md4c over the same text twice.
 * The scan pass records in the plan_file the headings, the anchors set by HTML tags and whether
 * anything stands before the first topic; the render pass matches headings to that record by their
 * order, so topics and targets must be in the plan before it runs. While rendering, inline text
 * gathers as pieces and the end of a block wraps them behind the prefix of the open quotes and
 * list items, then appends the lines to the current topic. Raw HTML is gathered whole and read by
 * a small tag reader that both passes share.
 */
#include "tools/import_parse.h"

#include "format/markup.h"

#include <md4c.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace qs {

namespace {

constexpr int prefix_max = 24; // columns of list and quote indentation kept
constexpr char32_t quote_bar = U'\u2502';

// An HTML or numeric character reference as md4c hands it over ("&amp;"):
// the character, or the reference itself when it is not one of the few known.
layout_text decode_entity(const char *p, std::size_t n)
{
    std::string name(p, n);
    // More than three characters means at least one stands between "&#" and ';'. "&#65;" is read
    // in base 10 from index 2 and "&#x41;" in base 16 from index 3; both give 65, as strtoul stops
    // at the ';'.
    if (n > 3 && name[1] == '#') {
        bool hex = name[2] == 'x' || name[2] == 'X';
        unsigned long value = std::strtoul(name.c_str() + (hex ? 3 : 2), nullptr, hex ? 16 : 10);
        // Zero, surrogates and values past the last code point are no characters. A number too
        // long for strtoul comes back as ULONG_MAX, so the upper bound catches it too.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return U"?";
        layout_text out;
        layout_add_clean(out, static_cast<char32_t>(value));
        return out;
    }
    // Names are compared with their '&' and ';' and in their exact case, since "&Auml;" and
    // "&auml;" are different letters.
    static const struct {
        const char *name;
        char32_t c;
    } known[] = {
        {"&amp;", '&'},       {"&lt;", '<'},       {"&gt;", '>'},        {"&quot;", '"'},     {"&apos;", '\''},
        {"&nbsp;", 0xA0},     {"&copy;", 0xA9},    {"&reg;", 0xAE},      {"&deg;", 0xB0},     {"&plusmn;", 0xB1},
        {"&middot;", 0xB7},   {"&laquo;", 0xAB},   {"&raquo;", 0xBB},    {"&times;", 0xD7},   {"&divide;", 0xF7},
        {"&ndash;", 0x2013},  {"&mdash;", 0x2014}, {"&lsquo;", 0x2018},  {"&rsquo;", 0x2019}, {"&ldquo;", 0x201C},
        {"&rdquo;", 0x201D},  {"&bull;", 0x2022},  {"&hellip;", 0x2026}, {"&trade;", 0x2122}, {"&larr;", 0x2190},
        {"&rarr;", 0x2192},   {"&uarr;", 0x2191},  {"&darr;", 0x2193},   {"&iexcl;", 0xA1},   {"&cent;", 0xA2},
        {"&pound;", 0xA3},    {"&yen;", 0xA5},     {"&sect;", 0xA7},     {"&not;", 0xAC},     {"&micro;", 0xB5},
        {"&para;", 0xB6},     {"&frac14;", 0xBC},  {"&frac12;", 0xBD},   {"&iquest;", 0xBF},  {"&Auml;", 0xC4},
        {"&Aring;", 0xC5},    {"&AElig;", 0xC6},   {"&Ccedil;", 0xC7},   {"&Eacute;", 0xC9},  {"&Ntilde;", 0xD1},
        {"&Ouml;", 0xD6},     {"&Uuml;", 0xDC},    {"&szlig;", 0xDF},    {"&agrave;", 0xE0},  {"&aacute;", 0xE1},
        {"&acirc;", 0xE2},    {"&auml;", 0xE4},    {"&aring;", 0xE5},    {"&aelig;", 0xE6},   {"&ccedil;", 0xE7},
        {"&egrave;", 0xE8},   {"&eacute;", 0xE9},  {"&ecirc;", 0xEA},    {"&euml;", 0xEB},    {"&igrave;", 0xEC},
        {"&iacute;", 0xED},   {"&icirc;", 0xEE},   {"&iuml;", 0xEF},     {"&ntilde;", 0xF1},  {"&ograve;", 0xF2},
        {"&oacute;", 0xF3},   {"&ocirc;", 0xF4},   {"&ouml;", 0xF6},     {"&ugrave;", 0xF9},  {"&uacute;", 0xFA},
        {"&ucirc;", 0xFB},    {"&uuml;", 0xFC},    {"&yuml;", 0xFF},     {"&euro;", 0x20AC},  {"&le;", 0x2264},
        {"&ge;", 0x2265},     {"&ne;", 0x2260},    {"&infin;", 0x221E},  {"&minus;", 0x2212}, {"&sup2;", 0xB2},
        {"&alpha;", 0x3B1},   {"&beta;", 0x3B2},   {"&pi;", 0x3C0},      {"&sigma;", 0x3C3},  {"&mu;", 0x3BC},
        {"&ensp;", ' '},      {"&emsp;", ' '},     {"&thinsp;", ' '},    {"&zwj;", 0x200D},   {"&lsaquo;", 0x2039},
        {"&rsaquo;", 0x203A}, {"&check;", 0x2713},
    };
    for (const auto &k : known)
        if (name == k.name) {
            layout_text out;
            layout_add_clean(out, k.c);
            return out;
        }
    // An unknown name is shown as it was written. next_entity relies on this for a plain '&' that
    // happens to have a ';' soon after it.
    return layout_decode(p, n);
}

// One tag of raw HTML: its name in lower case, whether it closes, and the
// anchor it sets (<a name="..."> or <a id="...">, any tag's id), if any.
struct html_tag {
    // Empty for a comment and for a declaration such as <!DOCTYPE html>, so such tags match none
    // of the name tests.
    std::string name;
    bool closing = false;
    std::string anchor;
};

// The tag that begins at html[*i] ('<'), *i moved past it; a comment gives
// a tag without a name. False when html[*i] begins no tag (a lone '<').
bool next_tag(const layout_text &html, std::size_t *i, html_tag *tag)
{
    std::size_t at = *i;
    *tag = {};
    if (html.compare(at, 4, U"<!--") == 0) {
        // A comment that is never closed takes the rest of the text with it.
        std::size_t end = html.find(U"-->", at + 4);
        *i = end == layout_text::npos ? html.size() : end + 3;
        return true;
    }
    std::size_t p = at + 1;
    if (p < html.size() && html[p] == '/') {
        tag->closing = true;
        ++p;
    }
    auto letter = [](char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // In "a < b" a blank follows the '<', so the result is false. *i has not moved then: the
    // caller must step over the '<' itself or it would loop for ever.
    if (p >= html.size() || !(letter(html[p]) || html[p] == '!' || html[p] == '?'))
        return false;
    // Setting bit 0x20 turns 'H' (0x48) into 'h' (0x68) and leaves '1' (0x31) alone, as digits
    // already have it. A '!' or '?' is not taken here, which leaves the name empty, and the loop
    // below reads the rest as attributes.
    for (; p < html.size() && (letter(html[p]) || (html[p] >= '0' && html[p] <= '9')); ++p)
        tag->name += static_cast<char>(html[p] | 0x20);
    // Attributes: name="value", name='value', name=value or name alone.
    while (p < html.size() && html[p] != '>') {
        if (html[p] == ' ' || html[p] == '\t' || html[p] == '\n' || html[p] == '/') {
            ++p;
            continue;
        }
        std::string attribute;
        // Every round of the outer loop moves p: either this loop takes a character, or it stands
        // at a '=' that is stepped over below.
        for (; p < html.size() && html[p] != '=' && html[p] != '>' && html[p] != ' ' && html[p] != '\n' &&
               html[p] != '\t';
             ++p)
            attribute += static_cast<char>(html[p] < 0x80 ? html[p] | 0x20 : '?');
        layout_text value;
        if (p < html.size() && html[p] == '=') {
            ++p;
            if (p < html.size() && (html[p] == '"' || html[p] == '\'')) {
                // A quoted value runs to the same quote mark, so a '>' inside it does not end the
                // tag.
                char32_t quote = html[p++];
                std::size_t end = html.find(quote, p);
                end = end == layout_text::npos ? html.size() : end;
                value = html.substr(p, end - p);
                // Without a closing quote p ends up one past the size. The later tests all ask for
                // p < html.size(), and *i is then set to the size, not beyond it.
                p = end + 1;
            } else {
                for (; p < html.size() && html[p] != '>' && html[p] != ' ' && html[p] != '\n'; ++p)
                    value += html[p];
            }
        }
        // An id counts on any tag, a name only on <a>; when a tag has several, the last one stays.
        // Both passes get their anchors from here, so the render pass looks a name up in the same
        // form in which the scan recorded it.
        if ((attribute == "id" || (attribute == "name" && tag->name == "a")) && !value.empty()) {
            std::string bytes;
            layout_append_utf8(bytes, value);
            tag->anchor = plan_anchor_of(bytes);
        }
    }
    *i = p < html.size() ? p + 1 : html.size();
    return true;
}

// The character reference that begins at html[*i] ('&'), *i moved past it;
// a lone '&' is itself.
layout_text next_entity(const layout_text &html, std::size_t *i)
{
    // The ';' must lie 2 to 10 characters on. "&;" (1) is a lone '&'; in "R & D; x" the distance
    // is 3, so "& D;" goes to decode_entity, which knows no such name and gives it back unchanged.
    std::size_t end = html.find(U';', *i);
    if (end == layout_text::npos || end - *i > 10 || end - *i < 2) {
        ++*i;
        return U"&";
    }
    std::string bytes;
    layout_append_utf8(bytes, html.substr(*i, end + 1 - *i));
    *i = end + 1;
    return decode_entity(bytes.data(), bytes.size());
}

// Expects a lower-case name, as next_tag gives it. The tags br, pre, table, tr, td and th are not
// in the list because the callers treat them in their own way.
bool is_block_tag(const std::string &name)
{
    static const char *const blocks[] = {"p",     "div",        "h1",      "h2",      "h3",         "h4",      "h5",
                                         "h6",    "ul",         "ol",      "li",      "dl",         "dt",      "dd",
                                         "hr",    "blockquote", "section", "article", "header",     "footer",  "nav",
                                         "aside", "details",    "summary", "figure",  "figcaption", "caption", "main"};
    for (const char *block : blocks)
        if (name == block)
            return true;
    return false;
}

// Text of raw HTML without its tags and comments, entities decoded, the
// text of <script> and <style> left out.
layout_text strip_tags(const layout_text &html)
{
    layout_text out;
    std::string skip;
    for (std::size_t i = 0; i < html.size();) {
        html_tag tag;
        // next_tag moves i only when it succeeds. A lone '<' therefore falls through to the
        // branches below and is copied as text.
        if (html[i] == '<' && next_tag(html, &i, &tag)) {
            if (!skip.empty()) {
                if (tag.closing && tag.name == skip)
                    skip.clear();
            } else if (!tag.closing && (tag.name == "script" || tag.name == "style")) {
                skip = tag.name;
            } else if (is_block_tag(tag.name) || tag.name == "br" || tag.name == "td" || tag.name == "th" ||
                       tag.name == "tr") {
                // Keeps the words on both sides apart: "a<br>b" becomes "a b".
                out += U' ';
            }
        } else if (!skip.empty()) {
            ++i;
        } else if (html[i] == '&') {
            out += next_entity(html, &i);
        } else {
            out += html[i++];
        }
    }
    return out;
}

// The anchors that the tags of html set, appended to anchors with the
// number of headings before them.
void add_html_anchors(const layout_text &html, std::size_t headings,
                      std::vector<std::pair<std::string, std::size_t>> *anchors)
{
    // find gives npos when no '<' is left, and npos is larger than any size, so the loop ends.
    // After a lone '<' i must be advanced by hand, or find would return the same place again.
    for (std::size_t i = html.find(U'<'); i < html.size(); i = html.find(U'<', i)) {
        html_tag tag;
        if (!next_tag(html, &i, &tag))
            ++i;
        else if (!tag.anchor.empty())
            anchors->push_back({tag.anchor, headings});
    }
}

// md4c's strings do not end in a zero byte, so the size has to go with the pointer.
std::string attribute_bytes(const MD_ATTRIBUTE &a) { return std::string(a.text, a.size); }

// ---- The first pass: headings ----

struct scan {
    plan_file *file = nullptr;
    // The document itself is a block, so it stands at depth 1 and its direct children at depth 2.
    int depth = 0;
    bool in_heading = false;
    bool in_html = false;
    // Set by the first heading that opens a topic; from then on nothing can count as prelude.
    bool topic_seen = false;
    layout_text text;
};

// Collects one entry per heading, in the order in which md4c enters them. render_enter walks the
// list in the same order, so headings inside quotes and lists must be recorded too, even though
// they open no topic.
int scan_enter(MD_BLOCKTYPE type, void *detail, void *data)
{
    auto *s = static_cast<scan *>(data);
    ++s->depth;
    if (type == MD_BLOCK_H) {
        int level = static_cast<int>(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level);
        // Levels 1 to 3 open a topic, but only directly under the document: "> # Note" has its
        // heading at depth 3 and stays part of the text around it.
        bool opens = level <= 3 && s->depth == 2;
        s->file->headings.push_back({level, opens, s->depth == 2, U"", 0, 0});
        s->in_heading = true;
        s->text.clear();
        s->topic_seen = s->topic_seen || opens;
    } else if (type == MD_BLOCK_HTML) {
        s->in_html = true;
        s->text.clear();
    }
    // Tested after topic_seen is updated, so the heading that opens the first topic is not prelude
    // itself, while a level 4 heading before it is. An HTML block is judged in scan_leave, once
    // its text is known.
    if (s->depth == 2 && !s->topic_seen && type != MD_BLOCK_HTML)
        s->file->prelude = true;
    return 0;
}

int scan_leave(MD_BLOCKTYPE type, void *, void *data)
{
    auto *s = static_cast<scan *>(data);
    --s->depth;
    if (type == MD_BLOCK_H) {
        // Headings do not nest, so the last entry is the one that scan_enter added for this block.
        s->file->headings.back().text = layout_trimmed(s->text);
        s->in_heading = false;
    } else if (type == MD_BLOCK_HTML) {
        // An HTML block of nothing but comments, tags or scripts shows nothing and so makes no
        // prelude.
        if (!s->topic_seen && !layout_trimmed(strip_tags(s->text)).empty())
            s->file->prelude = true;
        add_html_anchors(s->text, s->file->headings.size(), &s->file->html_anchors);
        s->in_html = false;
    }
    return 0;
}

// Spans do not matter to the scan, but md4c calls these callbacks without testing for null. Zero
// tells it to go on; any other value stops the parse.
int scan_span(MD_SPANTYPE, void *, void *) { return 0; }

int scan_text(MD_TEXTTYPE type, const MD_CHAR *p, MD_SIZE n, void *data)
{
    auto *s = static_cast<scan *>(data);
    // md4c hands an HTML block over in several pieces and a tag may span them, so tags are looked
    // for only in scan_leave, when the text is whole.
    if (s->in_html) {
        s->text += layout_decode(p, n);
        return 0;
    }
    // For a tag inside a heading the count already includes that heading, as scan_enter has added
    // it.
    if (type == MD_TEXT_HTML)
        add_html_anchors(layout_decode(p, n), s->file->headings.size(), &s->file->html_anchors);
    if (s->in_heading) {
        if (type == MD_TEXT_ENTITY)
            s->text += decode_entity(p, n);
        else if (type == MD_TEXT_BR || type == MD_TEXT_SOFTBR)
            s->text += U' ';
        else if (type == MD_TEXT_NULLCHAR)
            s->text += U'?';
        else if (type != MD_TEXT_HTML)
            s->text += layout_decode(p, n);
    }
    return 0;
}

// One set of flags for both passes: with different ones md4c could find different headings, and
// the render pass would match them to the wrong entries.
constexpr unsigned parser_flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_PERMISSIVEAUTOLINKS;

// ---- The second pass: the text ----

struct container {
    layout_text first, rest; // a quote's bar; a list item's mark, then its width of blanks
    // Set once a line has been emitted inside the container; from then on rest stands in place of
    // first.
    bool used;
};

struct list_state {
    bool tight;
    bool ordered;
    // The number the next item gets, counted up as each item is entered.
    unsigned number;
    // The bullet of an unordered list, or the delimiter after the number of an ordered one.
    char mark;
};

// The leaf block being read. It stays none for the bare text of a tight list's item, which is how
// render_enter knows that such text must be flushed before the next block.
enum class leaf { none, paragraph, heading, code, html, table };

struct render {
    plan_document *doc = nullptr;
    int file = 0;
    // Index of the scanned heading that the next MD_BLOCK_H has to match.
    std::size_t heading_index = 0;
    int topic = 0;
    std::vector<container> containers;
    std::vector<list_state> lists;
    // A blank line is owed before the next block. It is written only when that block comes, so no
    // blank is left at the end of a topic.
    bool need_blank = false;
    leaf at = leaf::none;
    const plan_heading *current_heading = nullptr;
    layout_pieces text;
    // Index into text before which no piece may grow. It has to go back to 0 whenever text is
    // emptied, or it would point past the new pieces.
    std::size_t merge_floor = 0;
    struct open_link {
        // Number of pieces in text when the link began; those from here on are its shown text.
        std::size_t start;
        int target; // topic, or -1: shown with its address
        std::string href;
    };
    std::vector<open_link> links;
    layout_text raw; // a code block or an HTML block
    std::vector<std::vector<layout_pieces>> rows;
    std::vector<layout_align> aligns;
    std::size_t cell = 0;
    std::size_t block_start = 0;          // the first line of the block emitted last
    std::vector<std::size_t> item_starts; // the first lines of the list items open
    // Raw HTML: the tag whose text is left out (script, style), and a table
    // that may go on in the next HTML block.
    std::string html_skip;
    // Nested tables are counted but not laid out: only tr, td and th at depth 1 make rows and
    // cells.
    int html_table_depth = 0;
    bool html_in_cell = false;
    std::vector<std::vector<layout_pieces>> html_rows;
    layout_pieces html_cell;

    plan_topic &current() { return doc->topics[static_cast<std::size_t>(topic)]; }
    std::vector<layout_text> &lines() { return current().lines; }

    // The target's place: the line where the next block begins, unless it
    // has one.
    void place(int target, std::size_t line)
    {
        // The first place wins when an anchor is set twice. A target that belongs to another topic
        // is left alone, because the line would be counted in the wrong one.
        plan_target &t = doc->targets[static_cast<std::size_t>(target)];
        if (t.line < 0 && t.topic == topic)
            t.line = static_cast<long>(line);
    }

    // The indentation of the next line: list marks until they are shown,
    // and no more than prefix_max columns of it.
    layout_text prefix(bool first_line) const
    {
        // For an item "1. " inside a quote the first line gets the bar, a blank and "1. ", the
        // following lines the bar, a blank and three blanks.
        layout_text p;
        for (const container &c : containers)
            p += first_line && !c.used ? c.first : c.rest;
        // The outermost columns are dropped: of 30 the first 6 go and the innermost marks stay. As
        // first and rest are equally wide, both kinds of prefix are cut alike.
        if (p.size() > static_cast<std::size_t>(prefix_max))
            p = p.substr(p.size() - prefix_max);
        return p;
    }

    // Adds no prefix of its own. It marks every open container as used, so a caller has to ask for
    // prefix(true) before the first line of its block is emitted.
    void emit(layout_text line)
    {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines().push_back(std::move(line));
        for (container &c : containers)
            c.used = true;
    }

    // A blank line between two blocks, except between the items of a tight list.
    void blank_before_block()
    {
        // Only the innermost list decides: a loose list inside a tight one still gets its blanks.
        bool tight = !lists.empty() && lists.back().tight;
        // No blank at the top of a topic or after a line that is already blank. A line with a
        // quote's bar is not blank in this sense.
        if (need_blank && !tight && !lines().empty() && !layout_trimmed(lines().back()).empty()) {
            layout_text line = prefix(false);
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            // Pushed directly and not through emit, which would mark the containers as used: a
            // list item still waiting for its first line would lose its mark.
            lines().push_back(line);
        }
        need_blank = false;
    }

    void emit_block(const std::vector<layout_text> &block)
    {
        // Nothing changes for an empty block; a blank that was owed stays owed, and block_start
        // keeps its old value.
        if (block.empty())
            return;
        blank_before_block();
        // Taken after the blank is written, so that it names the block's own first line.
        block_start = lines().size();
        for (const layout_text &line : block)
            emit(line);
        need_blank = true;
    }

    // Does nothing when no text is waiting, so it can be called at every edge of a block.
    void flush_paragraph()
    {
        if (text.empty())
            return;
        emit_block(layout_wrap(text, prefix(true), prefix(false)));
        text.clear();
        merge_floor = 0;
    }

    void emit_heading(int level, bool opens)
    {
        // A topic must not begin without a heading line, so an empty heading that opens one gets a
        // text. Any other empty heading yields no lines and is not recorded.
        if (opens && text.empty())
            layout_add_words(text, U"(untitled)", 0);
        std::vector<layout_text> block = layout_heading(text, level, prefix(true), prefix(false));
        text.clear();
        merge_floor = 0;
        emit_block(block);
        if (!block.empty())
            current().headings.push_back(block_start);
        // The line after the opening heading and its rule.
        if (opens)
            current().list_at = lines().size();
    }

    void emit_code(const layout_text &code)
    {
        emit_lines_with_prefix(layout_code(code, prefix(true), prefix(false)));
        // Holds the first line and the one after the last, both counted in the topic. block_start
        // is still that of the code just emitted.
        current().blocks.push_back({block_start, lines().size()});
    }

    // Lines that already carry their prefix (the first one the list mark).
    void emit_lines_with_prefix(const std::vector<layout_text> &block)
    {
        blank_before_block();
        block_start = lines().size();
        for (const layout_text &line : block)
            emit(line);
        need_blank = true;
    }

    void emit_rule()
    {
        layout_text p = prefix(true);
        // The prefix has at most prefix_max columns, and the rule fills what is left up to
        // markup_counted_max.
        int width = markup_counted_max - static_cast<int>(p.size());
        emit_lines_with_prefix({p + layout_text(static_cast<std::size_t>(width), U'\u2500')});
    }

    void emit_table(const std::vector<std::vector<layout_pieces>> &table, const std::vector<layout_align> &align)
    {
        std::size_t header = 0;
        // Line offsets of the rows within block, filled by layout_table; it hides the member rows,
        // which holds cells.
        std::vector<std::size_t> rows;
        std::vector<layout_text> block = layout_table(table, align, prefix(true), prefix(false), &header, &rows);
        if (block.empty())
            return;
        emit_lines_with_prefix(block);
        current().blocks.push_back({block_start, lines().size()});
        // Without a header inside the block the lines are still emitted and listed in blocks, but
        // no entry is made in tables.
        if (header > 0 && header < block.size()) {
            for (std::size_t &row : rows)
                row += block_start;
            current().tables.push_back({block_start, block_start + header, lines().size(), std::move(rows)});
        }
    }

    // ---- Raw HTML ----

    void html_close_cell()
    {
        if (!html_in_cell)
            return;
        // A cell that comes before any <tr> gets a row of its own.
        if (html_rows.empty())
            html_rows.emplace_back();
        html_rows.back().push_back(std::move(html_cell));
        html_cell.clear();
        html_in_cell = false;
    }

    // A table still open when something else than raw HTML follows is
    // ended there.
    void html_close_table()
    {
        if (html_table_depth == 0)
            return;
        html_close_cell();
        html_table_depth = 0;
        // Words inside the table but outside a cell, such as a caption, were gathered in text.
        // They go out as a paragraph ahead of the table.
        flush_paragraph();
        emit_table(html_rows, {});
        html_rows.clear();
    }

    // Text goes to the open cell, or else to the paragraph. With a floor of 0 it may join the last
    // word, so "<b>a</b>b" stays one word.
    void html_words(const layout_text &words)
    {
        if (html_in_cell && html_table_depth > 0)
            layout_add_words(html_cell, words, 0);
        else
            layout_add_words(text, words, 0);
    }

    void html_break()
    {
        layout_pieces &to = html_in_cell && html_table_depth > 0 ? html_cell : text;
        // A break with nothing before it would only make an empty first line.
        if (!to.empty())
            to.push_back({layout_piece::line_break, U"", ""});
    }

    // An HTML block laid out: paragraphs at block tags, tables as tables,
    // <pre> as a code block, <br> a line break, <script> and <style> left out.
    void html_block(const layout_text &html)
    {
        for (std::size_t i = 0; i < html.size();) {
            html_tag tag;
            // next_tag has already moved i past the tag when this test fails, so the code below it
            // looks at tag and no longer at html[i].
            if (html[i] != '<' || !next_tag(html, &i, &tag)) {
                if (!html_skip.empty()) {
                    ++i;
                    continue;
                }
                // Searched from i + 1 because html[i] may itself be a lone '<'. "a < b" is added
                // as "a " and then "< b"; a search from i would find the same '<' and never
                // advance.
                std::size_t end = std::min(html.find(U'<', i + 1), html.find(U'&', i + 1));
                end = std::min(end, html.size());
                if (html[i] == '&') {
                    html_words(next_entity(html, &i));
                } else {
                    html_words(html.substr(i, end - i));
                    i = end;
                }
                continue;
            }
            if (!html_skip.empty()) {
                if (tag.closing && tag.name == html_skip)
                    html_skip.clear();
                continue;
            }
            if (!tag.anchor.empty()) {
                const plan_file &f = doc->files[static_cast<std::size_t>(file)];
                // The next free line, plus one for a blank still owed, so that the target falls on
                // the text and not on the blank.
                auto found = f.anchors.find(tag.anchor);
                if (found != f.anchors.end())
                    place(found->second, lines().size() + (need_blank ? 1 : 0));
            }
            const std::string &name = tag.name;
            if (!tag.closing && (name == "script" || name == "style")) {
                // Kept in the member and not in a local, so the text stays left out if the closing
                // tag comes only in a later HTML block.
                html_skip = name;
            } else if (name == "pre" && !tag.closing && html_table_depth == 0) {
                // Earlier text must go out first to keep the order. Inside a table this branch is
                // not taken, and the text of a <pre> becomes ordinary words of the cell.
                flush_paragraph();
                std::size_t end = html.find(U"</pre", i);
                end = end == layout_text::npos ? html.size() : end;
                layout_text code;
                // Markup within the code is dropped and references are decoded: "<b>a</b> &lt; b"
                // gives "a < b".
                for (std::size_t k = i; k < end;) {
                    html_tag inner;
                    if (html[k] == '<' && next_tag(html, &k, &inner))
                        continue;
                    code += html[k] == '&' ? next_entity(html, &k) : layout_text(1, html[k++]);
                }
                // In HTML a line feed right after <pre> is not part of the text.
                if (!code.empty() && code[0] == '\n')
                    code.erase(0, 1);
                emit_code(code);
                // The closing tag is left for the main loop, which reads it and has nothing to do
                // for it.
                i = end;
            } else if (name == "table") {
                if (!tag.closing) {
                    if (html_table_depth++ == 0) {
                        flush_paragraph();
                        html_rows.clear();
                    } else {
                        html_break();
                    }
                } else if (html_table_depth > 0 && --html_table_depth == 0) {
                    // The depth has just reached 0, and html_close_table returns at once for 0;
                    // setting it back to 1 lets it lay the table out.
                    html_table_depth = 1;
                    html_close_table();
                }
            } else if (html_table_depth == 1 && name == "tr") {
                html_close_cell();
                if (!tag.closing)
                    html_rows.emplace_back();
            } else if (html_table_depth == 1 && (name == "td" || name == "th")) {
                html_close_cell();
                if (!tag.closing)
                    html_in_cell = true;
            } else if (name == "br" || (html_table_depth > 0 && (is_block_tag(name) || name == "tr"))) {
                html_break();
            } else if (is_block_tag(name)) {
                flush_paragraph();
            } else if (name == "td" || name == "th") {
                html_words(U" ");
            }
        }
        // An open table keeps its state: a blank line can end the HTML block in the middle of a
        // table, and the next block then goes on with it.
        if (html_table_depth == 0)
            flush_paragraph();
    }
};

// A column without an alignment of its own counts as left.
layout_align align_of(MD_ALIGN align)
{
    return align == MD_ALIGN_RIGHT    ? layout_align::right
           : align == MD_ALIGN_CENTER ? layout_align::center
                                      : layout_align::left;
}

int render_enter(MD_BLOCKTYPE type, void *detail, void *data)
{
    auto *r = static_cast<render *>(data);
    // Only another HTML block can continue an open table; any other block ends it here, before its
    // own text is laid out.
    if (type != MD_BLOCK_HTML && type != MD_BLOCK_DOC)
        r->html_close_table();
    // The text of a tight list's item comes without a paragraph around it.
    if (r->at == leaf::none && type != MD_BLOCK_DOC)
        r->flush_paragraph();
    switch (type) {
    case MD_BLOCK_QUOTE:
        // Called before the container is added, so the blank line above the quote carries no bar
        // of it.
        r->blank_before_block();
        r->containers.push_back({layout_text(1, quote_bar) + U" ", layout_text(1, quote_bar) + U" ", false});
        break;
    case MD_BLOCK_UL:
    case MD_BLOCK_OL: {
        // Comes before the list is pushed, so the blank depends on the list around this one, not
        // on its own tightness.
        r->blank_before_block();
        list_state list{};
        if (type == MD_BLOCK_UL) {
            auto *d = static_cast<MD_BLOCK_UL_DETAIL *>(detail);
            list = {d->is_tight != 0, false, 0, d->mark};
        } else {
            auto *d = static_cast<MD_BLOCK_OL_DETAIL *>(detail);
            list = {d->is_tight != 0, true, d->start, d->mark_delimiter};
        }
        r->lists.push_back(list);
        break;
    }
    case MD_BLOCK_LI: {
        list_state &list = r->lists.back();
        // An item's width is its own: "9. " takes 3 columns and "10. " takes 4, and the item's
        // other lines are indented by as much.
        layout_text mark = list.ordered ? layout_ascii(std::to_string(list.number++).c_str()) +
                                              layout_text(1, static_cast<char32_t>(list.mark))
                                        : layout_text(1, static_cast<char32_t>(list.mark));
        mark += U' ';
        r->containers.push_back({mark, layout_text(mark.size(), U' '), false});
        r->item_starts.push_back(r->lines().size() + (r->need_blank ? 1 : 0));
        break;
    }
    case MD_BLOCK_HR:
        r->emit_rule();
        break;
    case MD_BLOCK_H: {
        const plan_file &file = r->doc->files[static_cast<std::size_t>(r->file)];
        if (r->heading_index >= file.headings.size())
            return 1; // the two passes read the file differently: give up
        r->current_heading = &file.headings[r->heading_index++];
        // The topic has to change before place is called, since place ignores targets of other
        // topics. A blank owed belonged to the old topic and is dropped.
        if (r->current_heading->opens_topic) {
            r->topic = r->current_heading->topic;
            r->need_blank = false;
        }
        r->place(r->current_heading->target, r->lines().size() + (r->need_blank ? 1 : 0));
        r->at = leaf::heading;
        break;
    }
    case MD_BLOCK_CODE:
        r->at = leaf::code;
        r->raw.clear();
        break;
    case MD_BLOCK_HTML:
        r->at = leaf::html;
        r->raw.clear();
        break;
    case MD_BLOCK_P:
        r->at = leaf::paragraph;
        break;
    case MD_BLOCK_TABLE:
        // With at set, entering the table's rows and cells does not flush text as a paragraph.
        r->at = leaf::table;
        r->rows.clear();
        r->aligns.clear();
        break;
    case MD_BLOCK_TR:
        r->rows.emplace_back();
        break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
        // The first row alone sets the alignments, one for each column.
        if (r->rows.size() == 1)
            r->aligns.push_back(align_of(static_cast<MD_BLOCK_TD_DETAIL *>(detail)->align));
        // A cell uses the same text as a paragraph does; render_leave moves it into the row.
        r->text.clear();
        r->merge_floor = 0;
        break;
    default:
        break;
    }
    return 0;
}

int render_leave(MD_BLOCKTYPE type, void *, void *data)
{
    auto *r = static_cast<render *>(data);
    switch (type) {
    case MD_BLOCK_QUOTE:
        // Flushed while the quote is still in containers, so that the last lines get its bar.
        r->flush_paragraph();
        r->containers.pop_back();
        r->need_blank = true;
        break;
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
        r->lists.pop_back();
        r->need_blank = true;
        break;
    case MD_BLOCK_LI:
        r->flush_paragraph();
        // An item without content has emitted no line, so its mark is shown alone; otherwise it
        // would vanish from the list.
        if (!r->containers.back().used)
            r->emit_lines_with_prefix({r->prefix(true)});
        r->containers.pop_back();
        if (!r->item_starts.empty()) {
            r->current().blocks.push_back({std::min(r->item_starts.back(), r->lines().size()), r->lines().size()});
            r->item_starts.pop_back();
        }
        break;
    case MD_BLOCK_H:
        r->emit_heading(r->current_heading->level, r->current_heading->opens_topic);
        break;
    case MD_BLOCK_CODE:
        r->emit_code(r->raw);
        break;
    case MD_BLOCK_HTML:
        r->html_block(r->raw);
        break;
    case MD_BLOCK_P:
        r->flush_paragraph();
        break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
        r->rows.back().push_back(std::move(r->text));
        // A moved-from vector has no fixed content, so it is emptied for the next cell.
        r->text.clear();
        break;
    case MD_BLOCK_TABLE:
        r->emit_table(r->rows, r->aligns);
        break;
    default:
        break;
    }
    if (type == MD_BLOCK_H || type == MD_BLOCK_CODE || type == MD_BLOCK_HTML || type == MD_BLOCK_P ||
        type == MD_BLOCK_TABLE)
        r->at = leaf::none;
    return 0;
}

// Only links matter here. Emphasis, code spans and images lose their markup, while their text
// still arrives through render_text.
int render_enter_span(MD_SPANTYPE type, void *detail, void *data)
{
    auto *r = static_cast<render *>(data);
    if (type == MD_SPAN_A) {
        std::string href = attribute_bytes(static_cast<MD_SPAN_A_DETAIL *>(detail)->href);
        r->links.push_back({r->text.size(), plan_link_target(r->doc, r->file, href), href});
        // Keeps the shown text in pieces of its own. In "see[this](x)" the link starts at piece 1;
        // without the floor "this" would join "see" in piece 0, and render_leave_span would find
        // the link empty.
        r->merge_floor = r->text.size();
    }
    return 0;
}

int render_leave_span(MD_SPANTYPE type, void *, void *data)
{
    auto *r = static_cast<render *>(data);
    if (type != MD_SPAN_A || r->links.empty())
        return 0;
    render::open_link link = r->links.back();
    r->links.pop_back();
    // Copied before text is cut back to the start of the link below.
    layout_pieces inner(r->text.begin() + static_cast<long>(link.start), r->text.end());
    layout_text flat = layout_trimmed(layout_flatten(inner));
    if (link.target >= 0) {
        r->text.resize(link.start);
        // A link without shown text, say around an image without a description, is named after the
        // heading of its target's topic.
        if (flat.empty())
            flat =
                r->doc->topics[static_cast<std::size_t>(r->doc->targets[static_cast<std::size_t>(link.target)].topic)]
                    .heading;
        if (flat.empty())
            flat = U"INDEX";
        layout_add_link(r->text, plan_target_keyword(r->doc, link.target), flat);
    } else if (link.target == -1) {
        layout_text href = layout_decode(link.href.data(), link.href.size());
        bool same =
            flat == href || U"mailto:" + flat == href || U"http://" + flat == href || U"https://" + flat == href;
        if (!same) {
            if (!flat.empty())
                r->text.push_back({layout_piece::space, U" ", ""});
            // The address follows the text in angle brackets. A floor at the current end makes it
            // a word of its own.
            layout_add_words(r->text, U"<" + href + U">", r->text.size());
        }
    }
    // Text after the link starts a new piece and cannot grow into the link or its address.
    r->merge_floor = r->text.size();
    return 0;
}

int render_text(MD_TEXTTYPE type, const MD_CHAR *p, MD_SIZE n, void *data)
{
    auto *r = static_cast<render *>(data);
    // Kept raw whatever its type: html_block needs the tags and references of an HTML block as
    // they were written.
    if (r->at == leaf::code || r->at == leaf::html) {
        r->raw += layout_decode(p, n);
        return 0;
    }
    switch (type) {
    case MD_TEXT_BR:
        r->text.push_back({layout_piece::line_break, U"", ""});
        break;
    case MD_TEXT_SOFTBR:
        // A line end in the source is only a blank; layout_wrap decides where lines break.
        layout_add_words(r->text, U" ", r->merge_floor);
        break;
    case MD_TEXT_NULLCHAR:
        layout_add_words(r->text, U"?", r->merge_floor);
        break;
    case MD_TEXT_ENTITY:
        layout_add_words(r->text, decode_entity(p, n), r->merge_floor);
        break;
    case MD_TEXT_HTML: {
        layout_text tag = layout_decode(p, n);
        // Lower case serves the <br test alone.
        for (char32_t &c : tag)
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
        // The character after "<br" is checked so that a longer name such as "<broken>" is no line
        // break.
        if (tag.rfind(U"<br", 0) == 0 && (tag.size() == 3 || tag[3] == '>' || tag[3] == '/' || tag[3] == ' '))
            r->text.push_back({layout_piece::line_break, U"", ""});
        std::size_t at = 0;
        html_tag parsed;
        // Decoded again, because tag is now in lower case and an anchor's letters must reach
        // next_tag as the scan pass saw them.
        if (next_tag(layout_decode(p, n), &at, &parsed) && !parsed.anchor.empty()) {
            const plan_file &f = r->doc->files[static_cast<std::size_t>(r->file)];
            auto found = f.anchors.find(parsed.anchor);
            if (found != f.anchors.end())
                r->place(found->second, r->lines().size() + (r->need_blank ? 1 : 0));
        }
        break;
    }
    default:
        layout_add_words(r->text, layout_decode(p, n), r->merge_floor);
        break;
    }
    return 0;
}

using block_fn = int (*)(MD_BLOCKTYPE, void *, void *);
using span_fn = int (*)(MD_SPANTYPE, void *, void *);
using text_fn = int (*)(MD_TEXTTYPE, const MD_CHAR *, MD_SIZE, void *);

// Zeroing the struct gives the abi_version of 0 that md4c asks for and leaves the optional debug
// callback out.
MD_PARSER parser_of(block_fn enter, block_fn leave, span_fn enter_span, span_fn leave_span, text_fn text)
{
    MD_PARSER parser = {};
    parser.flags = parser_flags;
    parser.enter_block = enter;
    parser.leave_block = leave;
    parser.enter_span = enter_span;
    parser.leave_span = leave_span;
    parser.text = text;
    return parser;
}

// False when a callback returned something other than 0, as render_enter does when the headings do
// not match, or when md4c itself fails.
bool parse(const std::string &text, MD_PARSER *parser, void *data)
{
    return md_parse(text.data(), static_cast<MD_SIZE>(text.size()), parser, data) == 0;
}

} // namespace

// Appends to the headings and anchors of the file without clearing them, so it should run once for
// each file, and before parse_render_file.
bool parse_scan_file(plan_document *doc, int file, const std::string &markdown)
{
    MD_PARSER scanner = parser_of(scan_enter, scan_leave, scan_span, scan_span, scan_text);
    scan s;
    s.file = &doc->files[static_cast<std::size_t>(file)];
    return parse(markdown, &scanner, &s);
}

// Needs the markdown that was scanned, unchanged. When it returns false, the lines emitted up to
// then remain in the topics.
bool parse_render_file(plan_document *doc, int file, const std::string &markdown)
{
    MD_PARSER renderer = parser_of(render_enter, render_leave, render_enter_span, render_leave_span, render_text);
    std::size_t f = static_cast<std::size_t>(file);
    render r;
    r.doc = doc;
    r.file = file;
    r.topic = doc->files[f].prelude_topic;
    // In a later file, text before the first topic has a topic of its own. No Markdown heading
    // stands for it, so its heading is written here before the parse.
    if (f > 0 && doc->files[f].prelude) {
        layout_add_words(r.text, doc->topics[static_cast<std::size_t>(r.topic)].heading, 0);
        r.emit_heading(1, true);
    } else if (f == 0) {
        // The first file's text may follow lines already in the topic, and a blank sets it apart;
        // in an empty topic blank_before_block adds none.
        r.need_blank = true;
    }
    if (!parse(markdown, &renderer, &r))
        return false;
    // Leaving the document flushes nothing, so a table never closed and text still waiting are
    // emitted here.
    r.html_close_table();
    r.flush_paragraph();
    return true;
}

void parse_add_heading(plan_document *doc, int topic, const layout_text &text, int level, bool opens_topic,
                       bool blank_before)
{
    // A fresh render has no open containers, so the heading gets an empty prefix. doc->topics must
    // already hold the topic.
    render r;
    r.doc = doc;
    r.topic = topic;
    r.need_blank = blank_before;
    layout_add_words(r.text, text, 0);
    r.emit_heading(level, opens_topic);
}

void parse_add_block(plan_document *doc, int topic, const std::vector<layout_text> &block, bool blank_before)
{
    render r;
    r.doc = doc;
    r.topic = topic;
    r.need_blank = blank_before;
    // The lines go in as they are, save for blanks at their ends, which emit removes.
    r.emit_lines_with_prefix(block);
}

} // namespace qs
