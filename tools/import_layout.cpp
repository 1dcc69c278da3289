#include "tools/import_layout.h"

#include "format/link_scan.h"
#include "format/markup.h"
#include "format/unicode_width.h"
#include "format/utf8.h"

#include <algorithm>

namespace qs {

namespace {

constexpr int block_indent = 2; // code blocks and tables stand in by this much
constexpr int tab_stop = 4;
constexpr int cell_gap = 2;              // blanks between table columns
constexpr int cell_min = 3;              // the narrowest a cut table column gets
constexpr char32_t cut_mark = U'\u00BB'; // a folded code line, a cut table cell or row
constexpr int link_markup = 4;           // tilde, two quotes, tilde around a link's name and text
// The most characters of shown text a link holds: the checker takes them
// and the viewer draws them whole.
constexpr std::size_t shown_max = markup_shown_text_max;

} // namespace

// ---- Characters ----

static struct {
    bool unicode; // lengths in columns (layout_set_unicode)
} layout_state;

void layout_set_unicode(bool unicode) { layout_state.unicode = unicode; }

static std::size_t char_columns(char32_t c)
{
    return layout_state.unicode ? static_cast<std::size_t>(unicode_columns(c)) : 1;
}

std::size_t layout_columns(const layout_text &text)
{
    if (!layout_state.unicode)
        return text.size();
    std::size_t columns = 0;
    for (char32_t c : text)
        columns += char_columns(c);
    return columns;
}

std::size_t layout_fit(const layout_text &text, std::size_t columns)
{
    std::size_t used = 0, n = 0;
    for (; n < text.size(); ++n) {
        std::size_t width = char_columns(text[n]);
        if (used + width > columns)
            break;
        used += width;
    }
    return n;
}

// Appends the UTF-8 bytes of s to out.
void layout_append_utf8(std::string &out, const layout_text &s)
{
    for (char32_t c : s) {
        char bytes[utf8_max_length];
        out.append(bytes, static_cast<std::size_t>(utf8_encode(c, bytes)));
    }
}

// The UTF-8 sequence at p (n bytes there): its length with *c set, or 0 when
// it is not UTF-8 (cut by the end included).
int layout_decode_one(const unsigned char *p, std::size_t n, char32_t *c)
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
void layout_add_clean(layout_text &out, char32_t c)
{
    if (c == U'\u2026' && !layout_state.unicode)
        out += U"...";
    else if (c == 0xFEFF || (c >= 0x200B && c <= 0x200D) || c == 0x2060)
        return;
    else if (layout_state.unicode && unicode_is_bidi_control(c))
        return;
    else if (c == '\v' || c == '\f')
        out += U' ';
    else if ((c < 0x20 && c != '\t' && c != '\n') || (c >= 0x80 && c < 0xA0))
        out += U'?';
    else
        out += c;
}

layout_text layout_decode(const char *p, std::size_t n)
{
    layout_text out;
    const auto *bytes = reinterpret_cast<const unsigned char *>(p);
    for (std::size_t i = 0; i < n;) {
        char32_t c = '?';
        int length = layout_decode_one(bytes + i, n - i, &c);
        i += length ? static_cast<std::size_t>(length) : 1;
        layout_add_clean(out, length ? c : U'?');
    }
    return out;
}

layout_text layout_ascii(const char *s)
{
    layout_text out;
    while (*s)
        out += static_cast<char32_t>(static_cast<unsigned char>(*s++));
    return out;
}

static bool is_blank(char32_t c) { return c == ' ' || c == '\t' || c == '\n'; }

layout_text layout_trimmed(const layout_text &s)
{
    std::size_t first = 0, last = s.size();
    while (first < last && is_blank(s[first]))
        ++first;
    while (last > first && is_blank(s[last - 1]))
        --last;
    return s.substr(first, last - first);
}

// ---- Laying out lines ----

static std::size_t link_bytes(const layout_piece &p) { return layout_columns(p.text) + p.keyword.size() + link_markup; }

// The stored line of a piece: a tilde in plain text becomes its stand-in.
static void append_piece(layout_text &line, const layout_piece &p)
{
    if (p.kind == layout_piece::link) {
        line += U'~';
        line += layout_ascii(p.keyword.c_str());
        line += U'"';
        line += p.text;
        line += U"\"~";
        return;
    }
    for (char32_t c : p.text)
        line += c == U'~' ? layout_tilde_stand_in : c;
}

namespace {

struct line_builder {
    std::vector<layout_text> *out;
    layout_text rest_prefix;
    layout_text line;
    std::size_t chars = 0, bytes = 0;
    bool empty = true;

    void start(const layout_text &prefix)
    {
        line = prefix;
        chars = bytes = layout_columns(prefix);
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
    void add(const layout_piece &p)
    {
        std::size_t b = p.kind == layout_piece::link ? link_bytes(p) : layout_columns(p.text);
        append_piece(line, p);
        chars += layout_columns(p.text);
        bytes += b;
        empty = false;
    }
    // A word too long for a line of its own: cut between characters, never
    // inside a link.
    void add_cut(const std::vector<const layout_piece *> &word)
    {
        for (const layout_piece *p : word) {
            if (p->kind == layout_piece::link) {
                if (!empty && !fits(layout_columns(p->text), link_bytes(*p)))
                    finish();
                guard_full_stop(p->text.empty() ? 0 : p->text[0]);
                add(*p);
                continue;
            }
            for (char32_t c : p->text) {
                std::size_t width = char_columns(c);
                if (!fits(width, width))
                    finish();
                guard_full_stop(c);
                add({layout_piece::word, layout_text(1, c), ""});
            }
        }
    }
    void add_word(const std::vector<const layout_piece *> &word)
    {
        std::size_t c = 0, b = 0;
        for (const layout_piece *p : word) {
            c += layout_columns(p->text);
            b += p->kind == layout_piece::link ? link_bytes(*p) : layout_columns(p->text);
        }
        if (c == 0)
            return;
        if (!empty) {
            if (fits(c + 1, b + 1)) {
                line += U' ';
                ++chars, ++bytes;
                for (const layout_piece *p : word)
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
        for (const layout_piece *p : word)
            add(*p);
    }
};

} // namespace

// Lays out text, breaking lines at its blanks: the first line after first,
// the others after rest (both of one width).
std::vector<layout_text> layout_wrap(const layout_pieces &text, const layout_text &first, const layout_text &rest)
{
    std::vector<layout_text> lines;
    line_builder b{&lines, rest, U"", 0, 0, true};
    b.start(first);
    std::vector<const layout_piece *> word;
    for (const layout_piece &p : text) {
        if (p.kind == layout_piece::word || p.kind == layout_piece::link) {
            word.push_back(&p);
            continue;
        }
        if (!word.empty())
            b.add_word(word);
        word.clear();
        if (p.kind == layout_piece::line_break && !b.empty)
            b.finish();
    }
    if (!word.empty())
        b.add_word(word);
    if (!b.empty)
        b.finish();
    return lines;
}

static std::size_t shown_width(const layout_pieces &text)
{
    std::size_t n = 0;
    for (const layout_piece &p : text)
        n += p.kind == layout_piece::space || p.kind == layout_piece::line_break ? 1 : layout_columns(p.text);
    return n;
}

layout_text layout_flatten(const layout_pieces &text)
{
    layout_text out;
    for (const layout_piece &p : text)
        out += p.kind == layout_piece::space || p.kind == layout_piece::line_break ? layout_text(U" ") : p.text;
    return out;
}

// text as words and blanks.
void layout_add_words(layout_pieces &out, const layout_text &text, std::size_t merge_floor)
{
    for (char32_t c : text) {
        if (is_blank(c)) {
            if (!out.empty() && out.size() > merge_floor && out.back().kind == layout_piece::space)
                continue;
            out.push_back({layout_piece::space, U" ", ""});
        } else if (!out.empty() && out.size() > merge_floor && out.back().kind == layout_piece::word) {
            out.back().text += c;
        } else {
            out.push_back({layout_piece::word, layout_text(1, c), ""});
        }
    }
}

// A link's shown text: blanks collapsed, double quotes (which would end it)
// as apostrophes.
static layout_text shown_text(const layout_text &text)
{
    layout_text out;
    for (char32_t c : layout_trimmed(text)) {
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
void layout_add_link(layout_pieces &out, const std::string &keyword, const layout_text &text)
{
    layout_text shown = shown_text(text);
    layout_text rest;
    std::size_t max = layout_fit(shown, shown_max); // characters
    if (max < shown.size()) {
        std::size_t cut = shown.rfind(U' ', max);
        if (cut == layout_text::npos || cut < max / 2) {
            rest = shown.substr(max);
            shown.resize(max);
        } else {
            rest = shown.substr(cut);
            shown.resize(cut);
        }
    }
    out.push_back({layout_piece::link, shown, keyword});
    layout_add_words(out, rest, out.size());
}

// The columns a code block's or a table's lines have after rest and the
// block's own indentation.
static int content_width(const layout_text &rest)
{
    return markup_counted_max - static_cast<int>(rest.size()) - block_indent;
}

std::vector<layout_text> layout_heading(const layout_pieces &text, int level, const layout_text &first_prefix,
                                        const layout_text &rest_prefix)
{
    std::vector<layout_text> block = layout_wrap(text, first_prefix, rest_prefix);
    if (block.empty())
        return block;
    std::size_t width = 0;
    for (const layout_text &line : block) {
        // The link markup takes no column: a link shows its shown text.
        std::size_t shown = 0;
        const char32_t *rest = line.data(), *end = rest + line.size();
        for (link_marks<char32_t> link; (link = link_scan(rest, end)).state == link_state::complete;) {
            shown +=
                layout_columns(layout_text(rest, link.tilde)) + layout_columns(layout_text(link.shown, link.shown_end));
            rest = link.closing_tilde + 1;
        }
        shown += layout_columns(layout_text(rest, end));
        width = std::max(width, shown);
    }
    layout_text rule = rest_prefix;
    width -= std::min(width, rule.size());
    char32_t mark = level == 1 ? U'\u2550' : level <= 3 ? U'\u2500' : U'-';
    block.push_back(rule + layout_text(std::max<std::size_t>(width, 1), mark));
    return block;
}

std::vector<layout_text> layout_code(layout_text raw, const layout_text &first, const layout_text &rest)
{
    int width = content_width(rest);
    layout_text indent = layout_text(block_indent, U' ');
    std::vector<layout_text> block;
    std::size_t start = 0;
    if (!raw.empty() && raw.back() == '\n')
        raw.pop_back();
    for (;;) {
        std::size_t end = raw.find(U'\n', start);
        layout_text source = raw.substr(start, end == layout_text::npos ? layout_text::npos : end - start);
        layout_text line;
        for (char32_t c : source) {
            if (c == '\t')
                line.append(tab_stop - layout_columns(line) % tab_stop, U' ');
            else
                line += c == U'~' ? layout_tilde_stand_in : c;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        bool first_line = block.empty();
        while (layout_columns(line) > static_cast<std::size_t>(width)) {
            std::size_t kept = std::max<std::size_t>(layout_fit(line, static_cast<std::size_t>(width - 1)), 1);
            block.push_back((first_line ? first : rest) + indent + line.substr(0, kept) + cut_mark);
            line.erase(0, kept);
            first_line = false;
        }
        block.push_back((first_line ? first : rest) + indent + line);
        if (end == layout_text::npos)
            break;
        start = end + 1;
    }
    return block;
}

std::vector<layout_text> layout_table(const std::vector<std::vector<layout_pieces>> &rows,
                                      const std::vector<layout_align> &aligns, const layout_text &first,
                                      const layout_text &rest)
{
    std::size_t columns = 0;
    for (const auto &row : rows)
        columns = std::max(columns, row.size());
    if (columns == 0)
        return {};
    int room = content_width(rest);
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
    layout_text indent = layout_text(block_indent, U' ');
    std::vector<layout_text> block;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<layout_pieces> cells(shown);
        for (std::size_t c = 0; c < shown && c < rows[r].size(); ++c) {
            const layout_pieces &cell = rows[r][c];
            if (shown_width(cell) <= width[c]) {
                cells[c] = cell;
            } else {
                layout_text flat = layout_flatten(cell);
                flat = flat.substr(0, layout_fit(flat, width[c] - 1)) + cut_mark;
                cells[c].push_back({layout_piece::word, flat, ""});
            }
        }
        // Links whose markup would make the row too long to draw are shown
        // as plain text, the last ones first.
        layout_text start = (block.empty() ? first : rest) + indent;
        auto row_bytes = [&]() {
            std::size_t bytes = layout_columns(start) + cell_gap * (shown - 1) + (dropped ? 1 : 0);
            for (std::size_t c = 0; c < shown; ++c)
                bytes += std::max(width[c], shown_width(cells[c]));
            for (const layout_pieces &cell : cells)
                for (const layout_piece &p : cell)
                    if (p.kind == layout_piece::link)
                        bytes += link_bytes(p) - layout_columns(p.text);
            return bytes;
        };
        for (std::size_t c = shown; c-- > 0 && row_bytes() > static_cast<std::size_t>(markup_drawn_line_max);)
            for (layout_piece &p : cells[c])
                if (p.kind == layout_piece::link)
                    p.kind = layout_piece::word;
        layout_text line = start;
        for (std::size_t c = 0; c < shown; ++c) {
            std::size_t used = shown_width(cells[c]);
            std::size_t pad = width[c] - std::min(width[c], used);
            layout_align align = c < aligns.size() ? aligns[c] : layout_align::left;
            std::size_t before = align == layout_align::right ? pad : align == layout_align::center ? pad / 2 : 0;
            if (c > 0)
                line.append(cell_gap, U' ');
            line.append(before, U' ');
            for (const layout_piece &p : cells[c]) {
                if (p.kind == layout_piece::space || p.kind == layout_piece::line_break)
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
            layout_text rule = rest + indent;
            for (std::size_t c = 0; c < shown; ++c) {
                if (c > 0)
                    rule.append(cell_gap, U' ');
                rule.append(width[c], U'\u2500');
            }
            block.push_back(rule);
        }
    }
    return block;
}

} // namespace qs
