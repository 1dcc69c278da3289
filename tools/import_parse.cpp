#include "tools/import_parse.h"

#include "format/markup.h"

#include <md4c.h>

#include <cstdlib>
#include <string>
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
    if (n > 3 && name[1] == '#') {
        bool hex = name[2] == 'x' || name[2] == 'X';
        unsigned long value = std::strtoul(name.c_str() + (hex ? 3 : 2), nullptr, hex ? 16 : 10);
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return U"?";
        layout_text out;
        layout_add_clean(out, static_cast<char32_t>(value));
        return out;
    }
    static const struct {
        const char *name;
        char32_t c;
    } known[] = {
        {"&amp;", '&'},      {"&lt;", '<'},       {"&gt;", '>'},        {"&quot;", '"'},     {"&apos;", '\''},
        {"&nbsp;", 0xA0},    {"&copy;", 0xA9},    {"&reg;", 0xAE},      {"&deg;", 0xB0},     {"&plusmn;", 0xB1},
        {"&middot;", 0xB7},  {"&laquo;", 0xAB},   {"&raquo;", 0xBB},    {"&times;", 0xD7},   {"&divide;", 0xF7},
        {"&ndash;", 0x2013}, {"&mdash;", 0x2014}, {"&lsquo;", 0x2018},  {"&rsquo;", 0x2019}, {"&ldquo;", 0x201C},
        {"&rdquo;", 0x201D}, {"&bull;", 0x2022},  {"&hellip;", 0x2026}, {"&trade;", 0x2122}, {"&larr;", 0x2190},
        {"&rarr;", 0x2192},  {"&uarr;", 0x2191},  {"&darr;", 0x2193},
    };
    for (const auto &k : known)
        if (name == k.name) {
            layout_text out;
            layout_add_clean(out, k.c);
            return out;
        }
    return layout_decode(p, n);
}

// Text of raw HTML without its tags and comments.
layout_text strip_tags(const layout_text &html)
{
    layout_text out;
    for (std::size_t i = 0; i < html.size();) {
        if (html.compare(i, 4, U"<!--") == 0) {
            std::size_t end = html.find(U"-->", i + 4);
            i = end == layout_text::npos ? html.size() : end + 3;
        } else if (html[i] == '<') {
            std::size_t end = html.find(U'>', i);
            i = end == layout_text::npos ? html.size() : end + 1;
            out += U' ';
        } else {
            out += html[i++];
        }
    }
    return out;
}

std::string attribute_bytes(const MD_ATTRIBUTE &a) { return std::string(a.text, a.size); }

// ---- The first pass: headings ----

struct scan {
    plan_file *file = nullptr;
    int depth = 0;
    bool in_heading = false;
    bool in_html = false;
    bool topic_seen = false;
    layout_text text;
};

int scan_enter(MD_BLOCKTYPE type, void *detail, void *data)
{
    auto *s = static_cast<scan *>(data);
    ++s->depth;
    if (type == MD_BLOCK_H) {
        int level = static_cast<int>(static_cast<MD_BLOCK_H_DETAIL *>(detail)->level);
        bool opens = level <= 3 && s->depth == 2;
        s->file->headings.push_back({level, opens, U"", 0});
        s->in_heading = true;
        s->text.clear();
        s->topic_seen = s->topic_seen || opens;
    } else if (type == MD_BLOCK_HTML) {
        s->in_html = true;
        s->text.clear();
    }
    if (s->depth == 2 && !s->topic_seen && type != MD_BLOCK_HTML)
        s->file->prelude = true;
    return 0;
}

int scan_leave(MD_BLOCKTYPE type, void *, void *data)
{
    auto *s = static_cast<scan *>(data);
    --s->depth;
    if (type == MD_BLOCK_H) {
        s->file->headings.back().text = layout_trimmed(s->text);
        s->in_heading = false;
    } else if (type == MD_BLOCK_HTML) {
        if (!s->topic_seen && !layout_trimmed(strip_tags(s->text)).empty())
            s->file->prelude = true;
        s->in_html = false;
    }
    return 0;
}

int scan_span(MD_SPANTYPE, void *, void *) { return 0; }

int scan_text(MD_TEXTTYPE type, const MD_CHAR *p, MD_SIZE n, void *data)
{
    auto *s = static_cast<scan *>(data);
    if (s->in_html) {
        s->text += layout_decode(p, n);
    } else if (s->in_heading) {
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

constexpr unsigned parser_flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_PERMISSIVEAUTOLINKS;

// ---- The second pass: the text ----

struct container {
    layout_text first, rest; // a quote's bar; a list item's mark, then its width of blanks
    bool used;
};

struct list_state {
    bool tight;
    bool ordered;
    unsigned number;
    char mark;
};

enum class leaf { none, paragraph, heading, code, html, table };

struct render {
    plan_document *doc = nullptr;
    int file = 0;
    std::size_t heading_index = 0;
    int topic = 0;
    std::vector<container> containers;
    std::vector<list_state> lists;
    bool need_blank = false;
    leaf at = leaf::none;
    const plan_heading *current_heading = nullptr;
    layout_pieces text;
    std::size_t merge_floor = 0;
    struct open_link {
        std::size_t start;
        int target; // topic, or -1: shown with its address
        std::string href;
    };
    std::vector<open_link> links;
    layout_text raw; // a code block or an HTML block
    std::vector<std::vector<layout_pieces>> rows;
    std::vector<layout_align> aligns;
    std::size_t cell = 0;

    std::vector<layout_text> &lines() { return doc->topics[static_cast<std::size_t>(topic)].lines; }

    // The indentation of the next line: list marks until they are shown,
    // and no more than prefix_max columns of it.
    layout_text prefix(bool first_line) const
    {
        layout_text p;
        for (const container &c : containers)
            p += first_line && !c.used ? c.first : c.rest;
        if (p.size() > static_cast<std::size_t>(prefix_max))
            p = p.substr(p.size() - prefix_max);
        return p;
    }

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
        bool tight = !lists.empty() && lists.back().tight;
        if (need_blank && !tight && !lines().empty() && !layout_trimmed(lines().back()).empty()) {
            layout_text line = prefix(false);
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            lines().push_back(line);
        }
        need_blank = false;
    }

    void emit_block(const std::vector<layout_text> &block)
    {
        if (block.empty())
            return;
        blank_before_block();
        for (const layout_text &line : block)
            emit(line);
        need_blank = true;
    }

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
        if (opens && text.empty())
            layout_add_words(text, U"(untitled)", 0);
        std::vector<layout_text> block = layout_heading(text, level, prefix(true), prefix(false));
        text.clear();
        merge_floor = 0;
        emit_block(block);
    }

    void emit_code() { emit_lines_with_prefix(layout_code(raw, prefix(true), prefix(false))); }

    // Lines that already carry their prefix (the first one the list mark).
    void emit_lines_with_prefix(const std::vector<layout_text> &block)
    {
        blank_before_block();
        for (const layout_text &line : block)
            emit(line);
        need_blank = true;
    }

    void emit_rule()
    {
        layout_text p = prefix(true);
        int width = markup_counted_max - static_cast<int>(p.size());
        emit_lines_with_prefix({p + layout_text(static_cast<std::size_t>(width), U'\u2500')});
    }

    void emit_table()
    {
        std::vector<layout_text> block = layout_table(rows, aligns, prefix(true), prefix(false));
        if (!block.empty())
            emit_lines_with_prefix(block);
    }
};

layout_align align_of(MD_ALIGN align)
{
    return align == MD_ALIGN_RIGHT    ? layout_align::right
           : align == MD_ALIGN_CENTER ? layout_align::center
                                      : layout_align::left;
}

int render_enter(MD_BLOCKTYPE type, void *detail, void *data)
{
    auto *r = static_cast<render *>(data);
    // The text of a tight list's item comes without a paragraph around it.
    if (r->at == leaf::none && type != MD_BLOCK_DOC)
        r->flush_paragraph();
    switch (type) {
    case MD_BLOCK_QUOTE:
        r->blank_before_block();
        r->containers.push_back({layout_text(1, quote_bar) + U" ", layout_text(1, quote_bar) + U" ", false});
        break;
    case MD_BLOCK_UL:
    case MD_BLOCK_OL: {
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
        layout_text mark = list.ordered ? layout_ascii(std::to_string(list.number++).c_str()) +
                                              layout_text(1, static_cast<char32_t>(list.mark))
                                        : layout_text(1, static_cast<char32_t>(list.mark));
        mark += U' ';
        r->containers.push_back({mark, layout_text(mark.size(), U' '), false});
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
        if (r->current_heading->opens_topic) {
            r->topic = r->current_heading->topic;
            r->need_blank = false;
        }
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
        r->at = leaf::table;
        r->rows.clear();
        r->aligns.clear();
        break;
    case MD_BLOCK_TR:
        r->rows.emplace_back();
        break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
        if (r->rows.size() == 1)
            r->aligns.push_back(align_of(static_cast<MD_BLOCK_TD_DETAIL *>(detail)->align));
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
        if (!r->containers.back().used)
            r->emit_lines_with_prefix({r->prefix(true)});
        r->containers.pop_back();
        break;
    case MD_BLOCK_H:
        r->emit_heading(r->current_heading->level, r->current_heading->opens_topic);
        break;
    case MD_BLOCK_CODE:
        r->emit_code();
        break;
    case MD_BLOCK_HTML:
        layout_add_words(r->text, strip_tags(r->raw), 0);
        r->flush_paragraph();
        break;
    case MD_BLOCK_P:
        r->flush_paragraph();
        break;
    case MD_BLOCK_TH:
    case MD_BLOCK_TD:
        r->rows.back().push_back(std::move(r->text));
        r->text.clear();
        break;
    case MD_BLOCK_TABLE:
        r->emit_table();
        break;
    default:
        break;
    }
    if (type == MD_BLOCK_H || type == MD_BLOCK_CODE || type == MD_BLOCK_HTML || type == MD_BLOCK_P ||
        type == MD_BLOCK_TABLE)
        r->at = leaf::none;
    return 0;
}

int render_enter_span(MD_SPANTYPE type, void *detail, void *data)
{
    auto *r = static_cast<render *>(data);
    if (type == MD_SPAN_A) {
        std::string href = attribute_bytes(static_cast<MD_SPAN_A_DETAIL *>(detail)->href);
        r->links.push_back({r->text.size(), plan_link_target(r->doc, r->file, href), href});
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
    layout_pieces inner(r->text.begin() + static_cast<long>(link.start), r->text.end());
    layout_text flat = layout_trimmed(layout_flatten(inner));
    if (link.target >= 0) {
        r->text.resize(link.start);
        if (flat.empty())
            flat = r->doc->topics[static_cast<std::size_t>(link.target)].heading;
        if (flat.empty())
            flat = U"INDEX";
        layout_add_link(r->text, r->doc->topics[static_cast<std::size_t>(link.target)].name, flat);
    } else if (link.target == -1) {
        layout_text href = layout_decode(link.href.data(), link.href.size());
        bool same =
            flat == href || U"mailto:" + flat == href || U"http://" + flat == href || U"https://" + flat == href;
        if (!same) {
            if (!flat.empty())
                r->text.push_back({layout_piece::space, U" ", ""});
            layout_add_words(r->text, U"<" + href + U">", r->text.size());
        }
    }
    r->merge_floor = r->text.size();
    return 0;
}

int render_text(MD_TEXTTYPE type, const MD_CHAR *p, MD_SIZE n, void *data)
{
    auto *r = static_cast<render *>(data);
    if (r->at == leaf::code || r->at == leaf::html) {
        r->raw += layout_decode(p, n);
        return 0;
    }
    switch (type) {
    case MD_TEXT_BR:
        r->text.push_back({layout_piece::line_break, U"", ""});
        break;
    case MD_TEXT_SOFTBR:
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
        for (char32_t &c : tag)
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
        if (tag.rfind(U"<br", 0) == 0 && (tag.size() == 3 || tag[3] == '>' || tag[3] == '/' || tag[3] == ' '))
            r->text.push_back({layout_piece::line_break, U"", ""});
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

bool parse(const std::string &text, MD_PARSER *parser, void *data)
{
    return md_parse(text.data(), static_cast<MD_SIZE>(text.size()), parser, data) == 0;
}

} // namespace

bool parse_scan_file(plan_document *doc, int file, const std::string &markdown)
{
    MD_PARSER scanner = parser_of(scan_enter, scan_leave, scan_span, scan_span, scan_text);
    scan s;
    s.file = &doc->files[static_cast<std::size_t>(file)];
    return parse(markdown, &scanner, &s);
}

bool parse_render_file(plan_document *doc, int file, const std::string &markdown)
{
    MD_PARSER renderer = parser_of(render_enter, render_leave, render_enter_span, render_leave_span, render_text);
    std::size_t f = static_cast<std::size_t>(file);
    render r;
    r.doc = doc;
    r.file = file;
    r.topic = doc->files[f].prelude_topic;
    if (f > 0 && doc->files[f].prelude) {
        layout_add_words(r.text, doc->topics[static_cast<std::size_t>(r.topic)].heading, 0);
        r.emit_heading(1, true);
    } else if (f == 0) {
        r.need_blank = true;
    }
    return parse(markdown, &renderer, &r);
}

void parse_add_heading(plan_document *doc, int topic, const layout_text &text, int level, bool opens_topic,
                       bool blank_before)
{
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
    r.emit_lines_with_prefix(block);
}

} // namespace qs
