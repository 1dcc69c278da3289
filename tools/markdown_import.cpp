#include "tools/markdown_import.h"

#include "format/link_scan.h"
#include "format/markup.h"
#include "format/utf8.h"

#include <md4c.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace qs {

namespace {

// Text is kept as code points: qsmake stores each one as one byte, so a
// length is both the characters the checker counts and the bytes it stores.
using text32 = std::u32string;

constexpr int prefix_max = 24;         // columns of list and quote indentation kept
constexpr int block_indent = 2;        // code blocks and tables stand in by this much
constexpr int tab_stop = 4;
constexpr int cell_gap = 2;            // blanks between table columns
constexpr int cell_min = 3;            // the narrowest a cut table column gets
constexpr char32_t tilde_stand_in = U'\u2248'; // the markup cannot show a tilde outside a link
constexpr char32_t cut_mark = U'\u00BB';       // a folded code line, a cut table cell or row
constexpr char32_t quote_bar = U'\u2502';
constexpr int link_markup = 4;         // tilde, two quotes, tilde around a link's name and text
// The most characters of shown text a link holds: the checker takes them
// and the viewer draws them whole.
constexpr std::size_t shown_max = markup_shown_text_max;

struct piece {
    enum kind_t { word, space, link, line_break } kind;
    text32 text;         // word: its characters; link: its shown text
    std::string keyword; // link: the topic it goes to
};
using pieces = std::vector<piece>;

struct heading {
    int level;
    bool opens_topic; // levels 1 to 3, not inside a list or a quote
    text32 text;
    int topic = 0;    // the topic it opens or stands in
};

struct file_entry {
    std::string name;
    std::filesystem::path normal;
    std::vector<heading> headings;
    std::unordered_map<std::string, int> anchors; // slug: topic
    bool prelude = false;  // something stands before its first topic heading
    int first_topic = 0;   // where a link to the file goes
    int prelude_topic = 0; // where its text before the first topic heading goes
};

struct topic {
    std::string name;
    text32 heading;
    int level; // 0: INDEX or a file's own topic
    int file;
    std::vector<text32> lines;
};

struct document {
    std::vector<file_entry> files;
    std::vector<topic> topics;
    std::set<std::string> names;
    text32 title;
};

// ---- Characters ----

// Appends the UTF-8 bytes of s to out.
void append_utf8(std::string &out, const text32 &s)
{
    for (char32_t c : s) {
        char bytes[utf8_max_length];
        out.append(bytes, static_cast<std::size_t>(utf8_encode(c, bytes)));
    }
}

// The UTF-8 sequence at p (n bytes there): its length with *c set, or 0 when
// it is not UTF-8 (cut by the end included).
int decode_one(const unsigned char *p, std::size_t n, char32_t *c)
{
    utf8_step step = utf8_decode(p, n);
    if (step.status != utf8_status::complete)
        return 0;
    *c = step.code_point;
    return step.length;
}

// What a character of the Markdown becomes in the help source, appended to
// out: line ends are one line feed, a byte that is not UTF-8 and a control
// character (tab and line feed aside) a '?', an ellipsis three full stops (as
// qsmake would store it, so that a length here stays its length there), and
// invisible characters nothing.
void add_clean(text32 &out, char32_t c)
{
    if (c == U'\u2026')
        out += U"...";
    else if (c == 0xFEFF || (c >= 0x200B && c <= 0x200D) || c == 0x2060)
        return;
    else if (c == '\v' || c == '\f')
        out += U' ';
    else if ((c < 0x20 && c != '\t' && c != '\n') || (c >= 0x80 && c < 0xA0))
        out += U'?';
    else
        out += c;
}

// A block of metadata at the start of a file, between two lines of three
// hyphens, as static site generators read it: left out.
std::size_t front_matter_end(const std::string &bytes)
{
    std::size_t start = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    if (bytes.compare(start, 4, "---\n") != 0 && bytes.compare(start, 5, "---\r\n") != 0)
        return 0;
    for (std::size_t line = bytes.find('\n', start) + 1; line < bytes.size();) {
        std::size_t end = bytes.find('\n', line);
        std::string text = bytes.substr(line, end == std::string::npos ? std::string::npos : end - line);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text == "---" || text == "...")
            return end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos)
            break;
        line = end + 1;
    }
    return 0;
}

// The Markdown as clean UTF-8 (see add_clean) for md4c, without its front matter.
std::string clean_markdown(const std::string &bytes)
{
    text32 text;
    text.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t n = bytes.size();
    for (std::size_t i = front_matter_end(bytes); i < n;) {
        char32_t c;
        int length = decode_one(p + i, n - i, &c);
        if (length == 0) {
            c = '?';
            length = 1;
        } else if (c == '\r') {
            c = '\n';
            if (i + 1 < n && p[i + 1] == '\n')
                ++length;
        }
        i += static_cast<std::size_t>(length);
        add_clean(text, c);
    }
    std::string out;
    append_utf8(out, text);
    return out;
}

text32 decode(const char *p, std::size_t n)
{
    text32 out;
    const auto *bytes = reinterpret_cast<const unsigned char *>(p);
    for (std::size_t i = 0; i < n;) {
        char32_t c = '?';
        int length = decode_one(bytes + i, n - i, &c);
        i += length ? static_cast<std::size_t>(length) : 1;
        add_clean(out, length ? c : U'?');
    }
    return out;
}

text32 ascii(const char *s)
{
    text32 out;
    while (*s)
        out += static_cast<char32_t>(static_cast<unsigned char>(*s++));
    return out;
}

bool is_blank(char32_t c) { return c == ' ' || c == '\t' || c == '\n'; }

text32 trimmed(const text32 &s)
{
    std::size_t first = 0, last = s.size();
    while (first < last && is_blank(s[first]))
        ++first;
    while (last > first && is_blank(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

// An HTML or numeric character reference as md4c hands it over ("&amp;"):
// the character, or the reference itself when it is not one of the few known.
text32 decode_entity(const char *p, std::size_t n)
{
    std::string name(p, n);
    if (n > 3 && name[1] == '#') {
        bool hex = name[2] == 'x' || name[2] == 'X';
        unsigned long value = std::strtoul(name.c_str() + (hex ? 3 : 2), nullptr, hex ? 16 : 10);
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return U"?";
        text32 out;
        add_clean(out, static_cast<char32_t>(value));
        return out;
    }
    static const struct {
        const char *name;
        char32_t c;
    } known[] = {
        {"&amp;", '&'},       {"&lt;", '<'},         {"&gt;", '>'},         {"&quot;", '"'},
        {"&apos;", '\''},     {"&nbsp;", 0xA0},      {"&copy;", 0xA9},      {"&reg;", 0xAE},
        {"&deg;", 0xB0},      {"&plusmn;", 0xB1},    {"&middot;", 0xB7},    {"&laquo;", 0xAB},
        {"&raquo;", 0xBB},    {"&times;", 0xD7},     {"&divide;", 0xF7},    {"&ndash;", 0x2013},
        {"&mdash;", 0x2014},  {"&lsquo;", 0x2018},   {"&rsquo;", 0x2019},   {"&ldquo;", 0x201C},
        {"&rdquo;", 0x201D},  {"&bull;", 0x2022},    {"&hellip;", 0x2026},  {"&trade;", 0x2122},
        {"&larr;", 0x2190},   {"&rarr;", 0x2192},    {"&uarr;", 0x2191},    {"&darr;", 0x2193},
    };
    for (const auto &k : known)
        if (name == k.name) {
            text32 out;
            add_clean(out, k.c);
            return out;
        }
    return decode(p, n);
}

// Text of raw HTML without its tags and comments.
text32 strip_tags(const text32 &html)
{
    text32 out;
    for (std::size_t i = 0; i < html.size();) {
        if (html.compare(i, 4, U"<!--") == 0) {
            std::size_t end = html.find(U"-->", i + 4);
            i = end == text32::npos ? html.size() : end + 3;
        } else if (html[i] == '<') {
            std::size_t end = html.find(U'>', i);
            i = end == text32::npos ? html.size() : end + 1;
            out += U' ';
        } else {
            out += html[i++];
        }
    }
    return out;
}

// ---- Names and anchors ----

// Latin-1 letters as the ASCII letters a topic name uses.
char ascii_letter(char32_t c)
{
    static const char latin1[] = "AAAAAAECEEEEIIIIDNOOOOO*OUUUUYTsaaaaaaeceeeeiiiidnooooo/ouuuuyty";
    if (c < 0x80)
        return static_cast<char>(c);
    if (c >= 0xC0 && c <= 0xFF)
        return latin1[c - 0xC0];
    return ' ';
}

// A topic name (at most 18 characters, upper case, each one a letter, a digit,
// '-' or '_') suggested by text, made unique among doc->names and kept there.
std::string unique_name(document *doc, const text32 &text)
{
    std::string base;
    for (char32_t c : text) {
        char a = markup_upper(ascii_letter(c));
        if (markup_is_alnum(static_cast<unsigned char>(a)) || a == '-')
            base += a;
        else if (!base.empty() && base.back() != '_')
            base += '_';
    }
    while (!base.empty() && base.back() == '_')
        base.pop_back();
    if (base.size() > static_cast<std::size_t>(markup_name_max))
        base.resize(markup_name_max);
    while (!base.empty() && base.back() == '_')
        base.pop_back();
    if (base.empty())
        base = "TOPIC";
    std::string name = base;
    for (int n = 2; doc->names.count(name); ++n) {
        std::string suffix = "_" + std::to_string(n);
        name = base.substr(0, markup_name_max - suffix.size()) + suffix;
    }
    doc->names.insert(name);
    return name;
}

// The anchor a heading gets on the usual hosting sites: lower case, blanks
// as hyphens, punctuation and symbols left out.
std::string slug(const text32 &text)
{
    text32 out;
    for (char32_t c : text) {
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
            c += 0x20;
        bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        bool symbol = c < 0xC0 || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) ||
                      (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F000 && c <= 0x1FAFF);
        if (c == ' ')
            out += U'-';
        else if (keep || !symbol)
            out += c;
    }
    std::string bytes;
    append_utf8(bytes, out);
    return bytes;
}

// An anchor of a link as written: percent escapes decoded, lower case.
std::string anchor_of(const std::string &href)
{
    std::string out;
    for (std::size_t i = 0; i < href.size(); ++i) {
        char c = href[i];
        if (c == '%' && i + 2 < href.size() && std::isxdigit(static_cast<unsigned char>(href[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(href[i + 2]))) {
            c = static_cast<char>(std::stoi(href.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        out += c;
    }
    text32 wide = decode(out.data(), out.size());
    for (char32_t &c : wide)
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c += 0x20;
    out.clear();
    append_utf8(out, wide);
    return out;
}

std::string attribute_bytes(const MD_ATTRIBUTE &a) { return std::string(a.text, a.size); }

// ---- The first pass: headings ----

struct scan {
    file_entry *file = nullptr;
    int depth = 0;
    bool in_heading = false;
    bool in_html = false;
    bool topic_seen = false;
    text32 text;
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
        s->file->headings.back().text = trimmed(s->text);
        s->in_heading = false;
    } else if (type == MD_BLOCK_HTML) {
        if (!s->topic_seen && !trimmed(strip_tags(s->text)).empty())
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
        s->text += decode(p, n);
    } else if (s->in_heading) {
        if (type == MD_TEXT_ENTITY)
            s->text += decode_entity(p, n);
        else if (type == MD_TEXT_BR || type == MD_TEXT_SOFTBR)
            s->text += U' ';
        else if (type == MD_TEXT_NULLCHAR)
            s->text += U'?';
        else if (type != MD_TEXT_HTML)
            s->text += decode(p, n);
    }
    return 0;
}

constexpr unsigned parser_flags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH | MD_FLAG_PERMISSIVEAUTOLINKS;

std::string stem_of(const std::string &name) { return std::filesystem::path(name).stem().string(); }

std::string base_of(const std::string &name) { return std::filesystem::path(name).filename().string(); }

// Topics and names for every heading of every file.
void plan_topics(document *doc)
{
    doc->names = {markup_index_topic, markup_default_topic};
    doc->topics.push_back({markup_index_topic, U"", 0, 0, {}});
    for (std::size_t f = 0; f < doc->files.size(); ++f) {
        file_entry &file = doc->files[f];
        int current = 0;
        if (file.prelude && f > 0) {
            text32 base = decode(base_of(file.name).data(), base_of(file.name).size());
            text32 stem = decode(stem_of(file.name).data(), stem_of(file.name).size());
            doc->topics.push_back({unique_name(doc, stem), base, 0, static_cast<int>(f), {}});
            current = static_cast<int>(doc->topics.size()) - 1;
        }
        file.prelude_topic = current;
        file.first_topic = file.prelude || f == 0 ? current : -1;
        std::unordered_map<std::string, int> slugs_seen;
        for (heading &h : file.headings) {
            if (h.opens_topic) {
                text32 shown = h.text.empty() ? U"(untitled)" : h.text;
                doc->topics.push_back({unique_name(doc, shown), shown, h.level, static_cast<int>(f), {}});
                current = static_cast<int>(doc->topics.size()) - 1;
                if (file.first_topic < 0)
                    file.first_topic = current;
            }
            h.topic = current;
            std::string s = slug(h.text);
            int seen = slugs_seen[s]++;
            if (seen > 0)
                s += "-" + std::to_string(seen);
            file.anchors.emplace(s, current);
        }
        if (file.first_topic < 0)
            file.first_topic = 0;
    }
    const file_entry &first = doc->files.front();
    for (const heading &h : first.headings)
        if (h.level == 1 && !h.text.empty()) {
            doc->title = h.text;
            break;
        }
    if (doc->title.empty() && !first.headings.empty())
        doc->title = first.headings.front().text;
    if (doc->title.empty())
        doc->title = decode(stem_of(first.name).data(), stem_of(first.name).size());
    if (doc->title.empty())
        doc->title = U"Contents";
}

// ---- Laying out lines ----

std::size_t link_bytes(const piece &p) { return p.text.size() + p.keyword.size() + link_markup; }

// The stored line of a piece: a tilde in plain text becomes its stand-in.
void append_piece(text32 &line, const piece &p)
{
    if (p.kind == piece::link) {
        line += U'~';
        line += ascii(p.keyword.c_str());
        line += U'"';
        line += p.text;
        line += U"\"~";
        return;
    }
    for (char32_t c : p.text)
        line += c == U'~' ? tilde_stand_in : c;
}

struct line_builder {
    std::vector<text32> *out;
    text32 rest_prefix;
    text32 line;
    std::size_t chars = 0, bytes = 0;
    bool empty = true;

    void start(const text32 &prefix)
    {
        line = prefix;
        chars = bytes = prefix.size();
        empty = true;
    }
    // A stored line that begins with a full stop would be a topic header: such
    // a line begins with a blank.
    void guard_full_stop(char32_t first)
    {
        if (empty && line.empty() && first == '.') {
            line = U" ";
            chars = bytes = 1;
        }
    }
    bool fits(std::size_t c, std::size_t b) const
    {
        return chars + c <= static_cast<std::size_t>(markup_counted_max) &&
               bytes + b <= static_cast<std::size_t>(markup_drawn_line_max);
    }
    void finish()
    {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        out->push_back(line);
        start(rest_prefix);
    }
    void add(const piece &p)
    {
        std::size_t b = p.kind == piece::link ? link_bytes(p) : p.text.size();
        append_piece(line, p);
        chars += p.text.size();
        bytes += b;
        empty = false;
    }
    // A word too long for a line of its own: cut between characters, never
    // inside a link.
    void add_cut(const std::vector<const piece *> &word)
    {
        for (const piece *p : word) {
            if (p->kind == piece::link) {
                if (!empty && !fits(p->text.size(), link_bytes(*p)))
                    finish();
                guard_full_stop(p->text.empty() ? 0 : p->text[0]);
                add(*p);
                continue;
            }
            for (char32_t c : p->text) {
                if (!fits(1, 1))
                    finish();
                guard_full_stop(c);
                add({piece::word, text32(1, c), ""});
            }
        }
    }
    void add_word(const std::vector<const piece *> &word)
    {
        std::size_t c = 0, b = 0;
        for (const piece *p : word) {
            c += p->text.size();
            b += p->kind == piece::link ? link_bytes(*p) : p->text.size();
        }
        if (c == 0)
            return;
        if (!empty) {
            if (fits(c + 1, b + 1)) {
                line += U' ';
                ++chars, ++bytes;
                for (const piece *p : word)
                    add(*p);
                return;
            }
            finish();
        }
        guard_full_stop(word.front()->text.empty() ? 0 : word.front()->text[0]);
        if (!fits(c, b)) {
            add_cut(word);
            return;
        }
        for (const piece *p : word)
            add(*p);
    }
};

// Lays out text, breaking lines at its blanks: the first line after first,
// the others after rest (both of one width).
std::vector<text32> wrap(const pieces &text, const text32 &first, const text32 &rest)
{
    std::vector<text32> lines;
    line_builder b{&lines, rest, U"", 0, 0, true};
    b.start(first);
    std::vector<const piece *> word;
    for (const piece &p : text) {
        if (p.kind == piece::word || p.kind == piece::link) {
            word.push_back(&p);
            continue;
        }
        if (!word.empty())
            b.add_word(word);
        word.clear();
        if (p.kind == piece::line_break && !b.empty)
            b.finish();
    }
    if (!word.empty())
        b.add_word(word);
    if (!b.empty)
        b.finish();
    return lines;
}

std::size_t shown_width(const pieces &text)
{
    std::size_t n = 0;
    for (const piece &p : text)
        n += p.kind == piece::space || p.kind == piece::line_break ? 1 : p.text.size();
    return n;
}

text32 flatten(const pieces &text)
{
    text32 out;
    for (const piece &p : text)
        out += p.kind == piece::space || p.kind == piece::line_break ? text32(U" ") : p.text;
    return out;
}

// text as words and blanks.
void add_words(pieces &out, const text32 &text, std::size_t merge_floor)
{
    for (char32_t c : text) {
        if (is_blank(c)) {
            if (!out.empty() && out.size() > merge_floor && out.back().kind == piece::space)
                continue;
            out.push_back({piece::space, U" ", ""});
        } else if (!out.empty() && out.size() > merge_floor && out.back().kind == piece::word) {
            out.back().text += c;
        } else {
            out.push_back({piece::word, text32(1, c), ""});
        }
    }
}

// A link's shown text: blanks collapsed, double quotes (which would end it)
// as apostrophes.
text32 shown_text(const text32 &text)
{
    text32 out;
    for (char32_t c : trimmed(text)) {
        if (is_blank(c)) {
            if (out.back() != ' ')
                out += U' ';
        } else if (c == '"' || (c >= 0x201C && c <= 0x201F)) {
            out += U'\'';
        } else {
            out += c;
        }
    }
    return out;
}

// A link to keyword shown as text: what the viewer draws of a shown text
// stands in the link (cut at a blank where one is near), the rest follows as
// plain text.
void add_link(pieces &out, const std::string &keyword, const text32 &text)
{
    text32 shown = shown_text(text);
    text32 rest;
    std::size_t max = shown_max;
    if (shown.size() > max) {
        std::size_t cut = shown.rfind(U' ', max);
        if (cut == text32::npos || cut < max / 2) {
            rest = shown.substr(max);
            shown.resize(max);
        } else {
            rest = shown.substr(cut);
            shown.resize(cut);
        }
    }
    out.push_back({piece::link, shown, keyword});
    add_words(out, rest, out.size());
}

// ---- The second pass: the text ----

struct container {
    text32 first, rest; // a quote's bar; a list item's mark, then its width of blanks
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
    document *doc = nullptr;
    int file = 0;
    std::size_t heading_index = 0;
    int topic = 0;
    std::vector<container> containers;
    std::vector<list_state> lists;
    bool need_blank = false;
    leaf at = leaf::none;
    const heading *current_heading = nullptr;
    pieces text;
    std::size_t merge_floor = 0;
    struct open_link {
        std::size_t start;
        int target;       // topic, or -1: shown with its address
        std::string href;
    };
    std::vector<open_link> links;
    text32 raw; // a code block or an HTML block
    std::vector<std::vector<pieces>> rows;
    std::vector<MD_ALIGN> aligns;
    std::size_t cell = 0;

    std::vector<text32> &lines() { return doc->topics[static_cast<std::size_t>(topic)].lines; }

    // The indentation of the next line: list marks until they are shown,
    // and no more than prefix_max columns of it.
    text32 prefix(bool first_line) const
    {
        text32 p;
        for (const container &c : containers)
            p += first_line && !c.used ? c.first : c.rest;
        if (p.size() > static_cast<std::size_t>(prefix_max))
            p = p.substr(p.size() - prefix_max);
        return p;
    }

    void emit(text32 line)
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
        if (need_blank && !tight && !lines().empty() && !trimmed(lines().back()).empty()) {
            text32 line = prefix(false);
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            lines().push_back(line);
        }
        need_blank = false;
    }

    void emit_block(const std::vector<text32> &block)
    {
        if (block.empty())
            return;
        blank_before_block();
        for (const text32 &line : block)
            emit(line);
        need_blank = true;
    }

    void flush_paragraph()
    {
        if (text.empty())
            return;
        emit_block(wrap(text, prefix(true), prefix(false)));
        text.clear();
        merge_floor = 0;
    }

    void emit_heading(int level, bool opens)
    {
        if (opens && text.empty())
            add_words(text, U"(untitled)", 0);
        std::vector<text32> block = wrap(text, prefix(true), prefix(false));
        text.clear();
        merge_floor = 0;
        if (block.empty())
            return;
        std::size_t width = 0;
        for (const text32 &line : block) {
            // The link markup takes no column: a link shows its shown text.
            std::size_t shown = 0;
            const char32_t *rest = line.data(), *end = rest + line.size();
            for (link_marks<char32_t> link; (link = link_scan(rest, end)).state == link_state::complete;) {
                shown += static_cast<std::size_t>(link.tilde - rest) + static_cast<std::size_t>(link.shown_end - link.shown);
                rest = link.closing_tilde + 1;
            }
            shown += static_cast<std::size_t>(end - rest);
            width = std::max(width, shown);
        }
        text32 rule = prefix(false);
        width -= std::min(width, rule.size());
        char32_t mark = level == 1 ? U'\u2550' : level <= 3 ? U'\u2500' : U'-';
        block.push_back(rule + text32(std::max<std::size_t>(width, 1), mark));
        emit_block(block);
    }

    int content_width() const
    {
        return markup_counted_max - static_cast<int>(prefix(false).size()) - block_indent;
    }

    void emit_code()
    {
        int width = content_width();
        text32 indent = text32(block_indent, U' ');
        std::vector<text32> block;
        std::size_t start = 0;
        if (!raw.empty() && raw.back() == '\n')
            raw.pop_back();
        for (;;) {
            std::size_t end = raw.find(U'\n', start);
            text32 source = raw.substr(start, end == text32::npos ? text32::npos : end - start);
            text32 line;
            for (char32_t c : source) {
                if (c == '\t')
                    line.append(tab_stop - line.size() % tab_stop, U' ');
                else
                    line += c == U'~' ? tilde_stand_in : c;
            }
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            bool first_line = block.empty();
            while (line.size() > static_cast<std::size_t>(width)) {
                block.push_back(prefix(first_line) + indent + line.substr(0, width - 1) + cut_mark);
                line.erase(0, width - 1);
                first_line = false;
            }
            block.push_back(prefix(first_line) + indent + line);
            if (end == text32::npos)
                break;
            start = end + 1;
        }
        emit_lines_with_prefix(block);
    }

    // Lines that already carry their prefix (the first one the list mark).
    void emit_lines_with_prefix(const std::vector<text32> &block)
    {
        blank_before_block();
        for (const text32 &line : block)
            emit(line);
        need_blank = true;
    }

    void emit_rule()
    {
        text32 p = prefix(true);
        int width = markup_counted_max - static_cast<int>(p.size());
        emit_lines_with_prefix({p + text32(static_cast<std::size_t>(width), U'\u2500')});
    }

    void emit_table();

    int link_target(const std::string &href) const;
};

// The topic a link's address names, or -1 for an address outside the files.
int render::link_target(const std::string &href) const
{
    const file_entry &here = doc->files[static_cast<std::size_t>(file)];
    std::size_t hash = href.find('#');
    std::string path = href.substr(0, hash);
    std::string anchor = hash == std::string::npos ? "" : anchor_of(href.substr(hash + 1));
    const file_entry *target = nullptr;
    if (path.empty()) {
        target = &here;
    } else {
        std::size_t colon = path.find(':');
        bool scheme = colon != std::string::npos && colon > 0 &&
                      std::all_of(path.begin(), path.begin() + static_cast<long>(colon), [](char c) {
                          return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                      });
        if (scheme || path.rfind("//", 0) == 0 || path.rfind("www.", 0) == 0)
            return -1;
        std::filesystem::path wanted = (here.normal.parent_path() / anchor_of(path)).lexically_normal();
        for (const file_entry &f : doc->files) {
            std::string lower = anchor_of(f.normal.string());
            if (lower == wanted.string())
                target = &f;
        }
        if (!target)
            return -1;
    }
    if (anchor.empty())
        return hash == std::string::npos || target != &here ? target->first_topic : -2;
    auto found = target->anchors.find(anchor);
    return found == target->anchors.end() ? -2 : found->second;
}

void render::emit_table()
{
    std::size_t columns = 0;
    for (const auto &row : rows)
        columns = std::max(columns, row.size());
    if (columns == 0)
        return;
    int room = content_width();
    // Columns that find no room at all are left out; each row then ends with
    // the cut mark.
    std::size_t shown = std::min(columns, static_cast<std::size_t>((room + cell_gap) / (cell_min + cell_gap)));
    bool dropped = shown < columns;
    if (dropped) {
        --room;
        shown = std::min(shown, static_cast<std::size_t>((room + cell_gap) / (cell_min + cell_gap)));
        shown = std::max<std::size_t>(shown, 1);
    }
    std::vector<std::size_t> width(shown, 1);
    for (const auto &row : rows)
        for (std::size_t c = 0; c < shown && c < row.size(); ++c)
            width[c] = std::max(width[c], shown_width(row[c]));
    // Too wide: the narrow columns keep their width, the wide ones share
    // what is left equally.
    std::size_t space = static_cast<std::size_t>(room) - cell_gap * (shown - 1);
    std::size_t total = 0;
    for (std::size_t w : width)
        total += w;
    if (total > space) {
        std::vector<std::size_t> order(shown);
        for (std::size_t i = 0; i < shown; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return width[a] < width[b]; });
        std::size_t left = space;
        for (std::size_t k = 0; k < shown; ++k) {
            std::size_t share = left / (shown - k);
            std::size_t &w = width[order[k]];
            w = std::max<std::size_t>(std::min(w, share), 1);
            left -= std::min(left, w);
        }
    }
    text32 indent = text32(block_indent, U' ');
    std::vector<text32> block;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<pieces> cells(shown);
        for (std::size_t c = 0; c < shown && c < rows[r].size(); ++c) {
            const pieces &cell = rows[r][c];
            if (shown_width(cell) <= width[c]) {
                cells[c] = cell;
            } else {
                text32 flat = flatten(cell).substr(0, width[c] - 1) + cut_mark;
                cells[c].push_back({piece::word, flat, ""});
            }
        }
        // Links whose markup would make the row too long to draw are shown
        // as plain text, the last ones first.
        text32 start = prefix(block.empty()) + indent;
        auto row_bytes = [&]() {
            std::size_t bytes = start.size() + cell_gap * (shown - 1) + (dropped ? 1 : 0);
            for (std::size_t c = 0; c < shown; ++c)
                bytes += std::max(width[c], shown_width(cells[c]));
            for (const pieces &cell : cells)
                for (const piece &p : cell)
                    if (p.kind == piece::link)
                        bytes += link_bytes(p) - p.text.size();
            return bytes;
        };
        for (std::size_t c = shown; c-- > 0 && row_bytes() > static_cast<std::size_t>(markup_drawn_line_max);)
            for (piece &p : cells[c])
                if (p.kind == piece::link)
                    p.kind = piece::word;
        text32 line = start;
        for (std::size_t c = 0; c < shown; ++c) {
            std::size_t used = shown_width(cells[c]);
            std::size_t pad = width[c] - std::min(width[c], used);
            MD_ALIGN align = c < aligns.size() ? aligns[c] : MD_ALIGN_DEFAULT;
            std::size_t before = align == MD_ALIGN_RIGHT ? pad : align == MD_ALIGN_CENTER ? pad / 2 : 0;
            if (c > 0)
                line.append(cell_gap, U' ');
            line.append(before, U' ');
            for (const piece &p : cells[c]) {
                if (p.kind == piece::space || p.kind == piece::line_break)
                    line += U' ';
                else
                    append_piece(line, p);
            }
            line.append(pad - before, U' ');
        }
        if (dropped)
            line += cut_mark;
        block.push_back(line);
        if (r == 0) {
            text32 rule = prefix(false) + indent;
            for (std::size_t c = 0; c < shown; ++c) {
                if (c > 0)
                    rule.append(cell_gap, U' ');
                rule.append(width[c], U'\u2500');
            }
            block.push_back(rule);
        }
    }
    emit_lines_with_prefix(block);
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
        r->containers.push_back({text32(1, quote_bar) + U" ", text32(1, quote_bar) + U" ", false});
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
        text32 mark = list.ordered ? ascii(std::to_string(list.number++).c_str()) + text32(1, static_cast<char32_t>(list.mark))
                                   : text32(1, static_cast<char32_t>(list.mark));
        mark += U' ';
        r->containers.push_back({mark, text32(mark.size(), U' '), false});
        break;
    }
    case MD_BLOCK_HR:
        r->emit_rule();
        break;
    case MD_BLOCK_H: {
        const file_entry &file = r->doc->files[static_cast<std::size_t>(r->file)];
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
            r->aligns.push_back(static_cast<MD_BLOCK_TD_DETAIL *>(detail)->align);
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
        add_words(r->text, strip_tags(r->raw), 0);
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
        r->links.push_back({r->text.size(), r->link_target(href), href});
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
    pieces inner(r->text.begin() + static_cast<long>(link.start), r->text.end());
    text32 flat = trimmed(flatten(inner));
    if (link.target >= 0) {
        r->text.resize(link.start);
        if (flat.empty())
            flat = r->doc->topics[static_cast<std::size_t>(link.target)].heading;
        if (flat.empty())
            flat = U"INDEX";
        add_link(r->text, r->doc->topics[static_cast<std::size_t>(link.target)].name, flat);
    } else if (link.target == -1) {
        text32 href = decode(link.href.data(), link.href.size());
        bool same = flat == href || U"mailto:" + flat == href || U"http://" + flat == href ||
                    U"https://" + flat == href;
        if (!same) {
            if (!flat.empty())
                r->text.push_back({piece::space, U" ", ""});
            add_words(r->text, U"<" + href + U">", r->text.size());
        }
    }
    r->merge_floor = r->text.size();
    return 0;
}

int render_text(MD_TEXTTYPE type, const MD_CHAR *p, MD_SIZE n, void *data)
{
    auto *r = static_cast<render *>(data);
    if (r->at == leaf::code || r->at == leaf::html) {
        r->raw += decode(p, n);
        return 0;
    }
    switch (type) {
    case MD_TEXT_BR:
        r->text.push_back({piece::line_break, U"", ""});
        break;
    case MD_TEXT_SOFTBR:
        add_words(r->text, U" ", r->merge_floor);
        break;
    case MD_TEXT_NULLCHAR:
        add_words(r->text, U"?", r->merge_floor);
        break;
    case MD_TEXT_ENTITY:
        add_words(r->text, decode_entity(p, n), r->merge_floor);
        break;
    case MD_TEXT_HTML: {
        text32 tag = decode(p, n);
        for (char32_t &c : tag)
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
        if (tag.rfind(U"<br", 0) == 0 && (tag.size() == 3 || tag[3] == '>' || tag[3] == '/' || tag[3] == ' '))
            r->text.push_back({piece::line_break, U"", ""});
        break;
    }
    default:
        add_words(r->text, decode(p, n), r->merge_floor);
        break;
    }
    return 0;
}

// ---- Topics into the source ----

std::size_t text_bytes(const std::vector<text32> &lines, std::size_t from, std::size_t to)
{
    std::size_t bytes = 0;
    for (std::size_t i = from; i < to; ++i)
        bytes += lines[i].size() + 1;
    return bytes;
}

void add_line(std::string &out, const text32 &line)
{
    append_utf8(out, line);
    out += '\n';
}

// A line of plain text, cut to fit a line, never beginning with a full stop.
text32 plain_line(text32 text)
{
    for (char32_t &c : text)
        if (c == '~')
            c = tilde_stand_in;
    if (!text.empty() && text[0] == '.')
        text.insert(0, 1, U' ');
    if (text.size() > static_cast<std::size_t>(markup_counted_max))
        text.resize(markup_counted_max);
    return text;
}

text32 link_line(const std::string &keyword, const char32_t *shown)
{
    return U"~" + ascii(keyword.c_str()) + U"\"" + shown + U"\"~";
}

// Writes a topic; one longer than the viewer shows becomes parts, each
// ending with links to the part before and after it.
void write_topic(document *doc, topic &t, std::string &out)
{
    std::vector<text32> &lines = t.lines;
    while (!lines.empty() && trimmed(lines.back()).empty())
        lines.pop_back();
    if (lines.empty())
        lines.push_back(plain_line(t.heading.empty() ? U"(empty)" : t.heading));
    const std::size_t max_lines = static_cast<std::size_t>(markup_page_lines * markup_pages_max);
    const std::size_t max_bytes = static_cast<std::size_t>(markup_text_buffer - 1);
    if (lines.size() <= max_lines && text_bytes(lines, 0, lines.size()) <= max_bytes) {
        out += '.' + t.name + '\n';
        for (const text32 &line : lines)
            add_line(out, line);
        return;
    }
    // Room for a part's first line and a blank, and for a blank and the
    // links at its end.
    const std::size_t frame_lines = 4;
    const std::size_t frame_bytes = 2 * (static_cast<std::size_t>(markup_drawn_line_max) + 1) + 2;
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t j = i, bytes = 0;
        while (j < lines.size() && j - i + frame_lines < max_lines && bytes + lines[j].size() + 1 + frame_bytes <= max_bytes)
            bytes += lines[++j - 1].size() + 1;
        if (j < lines.size())
            for (std::size_t k = j; k > i + (j - i) / 2; --k)
                if (trimmed(lines[k - 1]).empty()) {
                    j = k;
                    break;
                }
        parts.push_back({i, j});
        i = j;
        while (i < lines.size() && trimmed(lines[i]).empty())
            ++i;
    }
    std::vector<std::string> names{t.name};
    for (std::size_t k = 1; k < parts.size(); ++k)
        names.push_back(unique_name(doc, ascii((t.name.substr(0, markup_name_max - 3) + "_" + std::to_string(k + 1)).c_str())));
    for (std::size_t k = 0; k < parts.size(); ++k) {
        out += '.' + names[k] + '\n';
        if (k > 0) {
            text32 suffix = ascii((", part " + std::to_string(k + 1)).c_str());
            text32 title = t.heading.empty() ? ascii(t.name.c_str()) : t.heading;
            title = title.substr(0, markup_counted_max - 1 - suffix.size());
            add_line(out, plain_line(title + suffix));
            add_line(out, U"");
        }
        std::size_t end = parts[k].second;
        while (end > parts[k].first && trimmed(lines[end - 1]).empty())
            --end;
        for (std::size_t i = parts[k].first; i < end; ++i)
            add_line(out, lines[i]);
        add_line(out, U"");
        text32 nav;
        if (k > 0)
            nav = link_line(names[k - 1], U"Previous part");
        if (k + 1 < parts.size())
            nav += (nav.empty() ? U"" : U"  ") + link_line(names[k + 1], U"Next part");
        add_line(out, nav);
    }
}

// INDEX: the title, the first file's text before its first heading, and a
// contents list with a link to every topic, indented by its level.
void add_contents(render &r)
{
    document *doc = r.doc;
    if (doc->topics.size() == 1)
        return; // INDEX is the only topic
    r.topic = 0;
    r.containers.clear();
    r.lists.clear();
    r.need_blank = true;
    add_words(r.text, U"Contents", 0);
    r.emit_heading(2, false);
    bool several = doc->files.size() > 1;
    for (std::size_t f = 0; f < doc->files.size(); ++f) {
        const file_entry &file = doc->files[f];
        text32 base = decode(base_of(file.name).data(), base_of(file.name).size());
        std::vector<text32> block;
        if (several) {
            pieces entry;
            if (f > 0 && file.prelude)
                add_link(entry, doc->topics[static_cast<std::size_t>(file.prelude_topic)].name, base);
            else
                add_words(entry, base, 0);
            for (const text32 &line : wrap(entry, U"", U"  "))
                block.push_back(line);
        }
        for (const heading &h : file.headings) {
            if (!h.opens_topic)
                continue;
            const topic &t = doc->topics[static_cast<std::size_t>(h.topic)];
            pieces entry;
            add_link(entry, t.name, t.heading);
            text32 indent(static_cast<std::size_t>(2 * (h.level - (several ? 0 : 1))), U' ');
            for (const text32 &line : wrap(entry, indent, indent + U"  "))
                block.push_back(line);
        }
        if (block.empty())
            continue;
        r.need_blank = several;
        r.emit_lines_with_prefix(block);
    }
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

bool import_markdown(const std::vector<import_file> &files, std::string *source)
{
    document doc;
    std::vector<std::string> texts;
    for (const import_file &f : files) {
        file_entry entry;
        entry.name = f.name;
        entry.normal = std::filesystem::path(anchor_of(f.name)).lexically_normal();
        doc.files.push_back(std::move(entry));
        texts.push_back(clean_markdown(f.text));
    }
    if (doc.files.empty())
        doc.files.push_back({});
    texts.resize(doc.files.size());

    MD_PARSER scanner = parser_of(scan_enter, scan_leave, scan_span, scan_span, scan_text);
    for (std::size_t f = 0; f < doc.files.size(); ++f) {
        scan s;
        s.file = &doc.files[f];
        if (!parse(texts[f], &scanner, &s))
            return false;
    }
    plan_topics(&doc);

    MD_PARSER renderer = parser_of(render_enter, render_leave, render_enter_span, render_leave_span, render_text);

    render index;
    index.doc = &doc;
    add_words(index.text, doc.title, 0);
    index.emit_heading(1, true);
    for (std::size_t f = 0; f < doc.files.size(); ++f) {
        render r;
        r.doc = &doc;
        r.file = static_cast<int>(f);
        r.topic = doc.files[f].prelude_topic;
        if (f > 0 && doc.files[f].prelude) {
            add_words(r.text, doc.topics[static_cast<std::size_t>(r.topic)].heading, 0);
            r.emit_heading(1, true);
        } else if (f == 0) {
            r.need_blank = true;
        }
        if (!parse(texts[f], &renderer, &r))
            return false;
    }
    add_contents(index);

    source->clear();
    for (topic &t : doc.topics)
        write_topic(&doc, t, *source);
    return true;
}

} // namespace qs
