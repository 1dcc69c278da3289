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
constexpr int cell_gap = 2; // blanks between table columns
// A column narrower than this (or than its longest word, when that is less)
// makes a table too wide for columns: its rows become "Header: value" lines.
constexpr std::size_t cell_min = 10;
constexpr char32_t cut_mark = layout_cut_mark;
constexpr int link_markup = 4; // tilde, two quotes, tilde around a link's name and text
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
    std::size_t chars_max = static_cast<std::size_t>(markup_counted_max);
    std::size_t bytes_max = static_cast<std::size_t>(markup_drawn_line_max);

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
    bool fits(std::size_t c, std::size_t b) const { return chars + c <= chars_max && bytes + b <= bytes_max; }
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
    // inside a link. A web address ends each piece but the last with the cut
    // mark, so that a reader (and qsdump html) can join it again.
    void add_cut(const std::vector<const layout_piece *> &word)
    {
        bool address = word.size() == 1 && layout_is_address(word.front()->text);
        for (const layout_piece *p : word) {
            if (p->kind == layout_piece::link) {
                if (!empty && !fits(layout_columns(p->text), link_bytes(*p)))
                    finish();
                guard_full_stop(p->text.empty() ? 0 : p->text[0]);
                add(*p);
                continue;
            }
            for (std::size_t i = 0; i < p->text.size(); ++i) {
                char32_t c = p->text[i];
                std::size_t width = char_columns(c);
                std::size_t room = i + 1 == p->text.size() ? width : width + 1; // the mark after all but the last
                if (address && !empty && !fits(room, room)) {
                    add({layout_piece::word, layout_text(1, cut_mark), ""});
                    finish();
                } else if (!fits(width, width)) {
                    finish();
                }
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

static std::vector<layout_text> wrap_within(const layout_pieces &text, const layout_text &first,
                                            const layout_text &rest, std::size_t chars_max, std::size_t bytes_max)
{
    std::vector<layout_text> lines;
    line_builder b{&lines, rest, U"", 0, 0, true, chars_max, bytes_max};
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

// Lays out text, breaking lines at its blanks: the first line after first,
// the others after rest (both of one width).
std::vector<layout_text> layout_wrap(const layout_pieces &text, const layout_text &first, const layout_text &rest)
{
    return wrap_within(text, first, rest, static_cast<std::size_t>(markup_counted_max),
                       static_cast<std::size_t>(markup_drawn_line_max));
}

bool layout_is_address(const layout_text &word)
{
    std::size_t start = !word.empty() && (word[0] == '<' || word[0] == '(') ? 1 : 0;
    for (const char32_t *scheme : {U"http://", U"https://", U"ftp://", U"www.", U"mailto:"})
        if (word.compare(start, std::char_traits<char32_t>::length(scheme), scheme) == 0)
            return true;
    return false;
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

// The columns a stored line shows: a link takes those of its shown text (a
// tilde in it included, format/link_scan.h), its markup none.
static std::size_t shown_columns(const layout_text &line)
{
    std::size_t shown = 0;
    const char32_t *rest = line.data(), *end = rest + line.size();
    for (link_marks<char32_t> link; (link = link_scan(rest, end)).state == link_state::complete;) {
        shown +=
            layout_columns(layout_text(rest, link.tilde)) + layout_columns(layout_text(link.shown, link.shown_end));
        rest = link.closing_tilde + 1;
    }
    return shown + layout_columns(layout_text(rest, end));
}

std::vector<layout_text> layout_heading(const layout_pieces &text, int level, const layout_text &first_prefix,
                                        const layout_text &rest_prefix)
{
    std::vector<layout_text> block = layout_wrap(text, first_prefix, rest_prefix);
    if (block.empty())
        return block;
    std::size_t width = 0;
    for (const layout_text &line : block)
        width = std::max(width, shown_columns(line));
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
            // Folded after a blank where one stands in the last third of the
            // piece, so that words stay whole; else at the width.
            std::size_t piece = std::max<std::size_t>(layout_fit(line, static_cast<std::size_t>(width - 1)), 1);
            for (std::size_t at = piece; at-- > piece * 2 / 3;)
                if (line[at] == ' ') {
                    piece = at + 1;
                    break;
                }
            block.push_back((first_line ? first : rest) + indent + line.substr(0, piece) + cut_mark);
            line.erase(0, piece);
            first_line = false;
        }
        block.push_back((first_line ? first : rest) + indent + line);
        if (end == layout_text::npos)
            break;
        start = end + 1;
    }
    return block;
}

static std::size_t longest_word(const layout_pieces &cell)
{
    std::size_t longest = 0, run = 0;
    for (const layout_piece &p : cell) {
        if (p.kind == layout_piece::space || p.kind == layout_piece::line_break)
            run = 0;
        else
            longest = std::max(longest, run += layout_columns(p.text));
    }
    return longest;
}

// The rows as "Header: value" lines, a blank line between two rows: the
// layout of a table whose columns cannot stand side by side.
static std::vector<layout_text> table_as_fields(const std::vector<std::vector<layout_pieces>> &rows,
                                                const layout_text &first, const layout_text &rest)
{
    layout_text indent = layout_text(block_indent, U' ');
    std::vector<layout_text> block;
    const std::vector<layout_pieces> &header = rows.front();
    for (std::size_t r = rows.size() == 1 ? 0 : 1; r < rows.size(); ++r) {
        if (!block.empty())
            block.push_back(rest);
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            layout_pieces field;
            if (r > 0 && c < header.size() && !layout_trimmed(layout_flatten(header[c])).empty()) {
                for (const layout_piece &p : header[c])
                    if (p.kind != layout_piece::line_break)
                        field.push_back(p.kind == layout_piece::link ? layout_piece{layout_piece::word, p.text, ""}
                                                                     : p);
                field.push_back({layout_piece::word, U":", ""});
                field.push_back({layout_piece::space, U" ", ""});
            }
            std::size_t label = field.size();
            for (const layout_piece &p : rows[r][c])
                field.push_back(p);
            if (field.size() == label && label == 0)
                continue;
            layout_text start = (block.empty() ? first : rest) + indent;
            for (layout_text &line : layout_wrap(field, start, rest + indent + U"    "))
                block.push_back(std::move(line));
        }
    }
    return block;
}

std::vector<layout_text> layout_table(const std::vector<std::vector<layout_pieces>> &rows,
                                      const std::vector<layout_align> &aligns, const layout_text &first,
                                      const layout_text &rest, std::size_t *header_lines,
                                      std::vector<std::size_t> *row_starts)
{
    *header_lines = 0;
    std::size_t columns = 0;
    for (const auto &row : rows)
        columns = std::max(columns, row.size());
    if (columns == 0)
        return {};
    std::size_t room = static_cast<std::size_t>(content_width(rest));
    std::vector<std::size_t> width(columns, 1), shortest(columns, 1);
    for (const auto &row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            width[c] = std::max(width[c], shown_width(row[c]));
            shortest[c] = std::max(shortest[c], longest_word(row[c]));
        }
    if (columns * (cell_min + cell_gap) > room + cell_gap)
        return table_as_fields(rows, first, rest);
    // Too wide: the narrow columns keep their width, the wide ones share
    // what is left equally and wrap their cells' text within it.
    std::size_t space = room - cell_gap * (columns - 1);
    std::size_t total = 0;
    for (std::size_t w : width)
        total += w;
    if (total > space) {
        std::vector<std::size_t> order(columns);
        for (std::size_t i = 0; i < columns; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return width[a] < width[b]; });
        std::size_t left = space;
        for (std::size_t k = 0; k < columns; ++k) {
            std::size_t share = left / (columns - k);
            std::size_t &w = width[order[k]];
            w = std::max<std::size_t>(std::min(w, share), 1);
            left -= std::min(left, w);
        }
        for (std::size_t c = 0; c < columns; ++c)
            if (width[c] < std::min(shortest[c], cell_min))
                return table_as_fields(rows, first, rest);
    }
    layout_text indent = layout_text(block_indent, U' ');
    std::vector<layout_text> block;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<layout_pieces> cells(columns);
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            cells[c] = rows[r][c];
        layout_text start = (block.empty() ? first : rest) + indent;
        // Each cell's text wrapped within its column. Links whose markup
        // would make a line too long to draw are shown as plain text, the
        // last ones first.
        std::vector<layout_text> lines;
        for (std::size_t demoted = columns + 1; demoted-- > 0;) {
            if (demoted < columns)
                for (layout_piece &p : cells[demoted])
                    if (p.kind == layout_piece::link)
                        p.kind = layout_piece::word;
            std::vector<std::vector<layout_text>> wrapped(columns);
            std::size_t height = 1;
            for (std::size_t c = 0; c < columns; ++c) {
                wrapped[c] = wrap_within(cells[c], U"", U"", width[c], static_cast<std::size_t>(-1) / 2);
                height = std::max(height, wrapped[c].size());
            }
            lines.assign(height, start);
            bool too_long = false;
            for (std::size_t k = 0; k < height; ++k) {
                layout_text &line = k == 0 ? lines[k] : (lines[k] = rest + indent);
                for (std::size_t c = 0; c < columns; ++c) {
                    layout_text cell = k < wrapped[c].size() ? wrapped[c][k] : U"";
                    std::size_t used = shown_columns(cell);
                    std::size_t pad = width[c] - std::min(width[c], used);
                    layout_align align = c < aligns.size() ? aligns[c] : layout_align::left;
                    std::size_t before = align == layout_align::right    ? pad
                                         : align == layout_align::center ? pad / 2
                                                                         : 0;
                    if (c > 0)
                        line.append(cell_gap, U' ');
                    line.append(before, U' ');
                    line += cell;
                    line.append(pad - before, U' ');
                }
                while (!line.empty() && line.back() == ' ')
                    line.pop_back();
                too_long = too_long || layout_columns(line) > static_cast<std::size_t>(markup_drawn_line_max);
            }
            if (!too_long)
                break;
        }
        if (r > 0 && row_starts)
            row_starts->push_back(block.size());
        for (layout_text &line : lines)
            block.push_back(std::move(line));
        if (r == 0) {
            layout_text rule = rest + indent;
            for (std::size_t c = 0; c < columns; ++c) {
                if (c > 0)
                    rule.append(cell_gap, U' ');
                rule.append(width[c], U'\u2500');
            }
            block.push_back(rule);
            *header_lines = block.size();
        }
    }
    return block;
}

} // namespace qs
