#include "tools/import_writer.h"

#include "format/markup.h"
#include "tools/import_parse.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace qs {

// ---- Topics into the source ----

namespace {

constexpr std::size_t max_lines = static_cast<std::size_t>(markup_page_lines * markup_pages_max);
constexpr std::size_t max_bytes = static_cast<std::size_t>(markup_text_buffer - 1);
constexpr std::size_t page_lines = static_cast<std::size_t>(markup_page_lines);
// A later part begins with a line naming it and a blank line; every part of
// a split topic ends with a blank line and the links to its neighbours.
constexpr std::size_t title_lines = 2, nav_lines = 2;
constexpr std::size_t frame_bytes = static_cast<std::size_t>(markup_drawn_line_max) + 2;
constexpr std::size_t row_repeat_max = 4;

// Where a topic's lines meet pages: which table a line is a row of, so that
// a page (or a part) that begins inside a table begins with its header row
// again.
struct page_plan {
    const plan_topic *topic;
    std::vector<int> table_of;          // per line: the table whose rows it belongs to, or -1
    std::vector<std::size_t> row_start; // per line of a table: the first line of its row

    explicit page_plan(const plan_topic &t) : topic(&t), table_of(t.lines.size(), -1), row_start(t.lines.size())
    {
        for (std::size_t i = 0; i < row_start.size(); ++i)
            row_start[i] = i;
        for (std::size_t k = 0; k < t.tables.size(); ++k) {
            const plan_table &table = t.tables[k];
            std::size_t row = table.body;
            for (std::size_t i = table.body, r = 0; i < table.end && i < table_of.size(); ++i) {
                while (r < table.rows.size() && table.rows[r] <= i)
                    row = table.rows[r++];
                table_of[i] = static_cast<int>(k);
                row_start[i] = row;
            }
        }
    }
    // The lines written for line i when it stands at row rows of a part
    // (begins: the first line of a later part).
    template <class Out> void lines_at(std::size_t i, std::size_t rows, bool begins, Out out) const
    {
        if ((begins || (rows > 0 && rows % page_lines == 0)) && table_of[i] >= 0) {
            const plan_table &table = topic->tables[static_cast<std::size_t>(table_of[i])];
            for (std::size_t h = table.begin; h < table.body; ++h)
                out(topic->lines[h]);
            // A row the page begins inside comes again whole, when only a
            // few of its lines stood on the page before.
            if (i - row_start[i] <= row_repeat_max)
                for (std::size_t r = row_start[i]; r < i; ++r)
                    out(topic->lines[r]);
        }
        out(topic->lines[i]);
    }
    // The end of the longest run of lines from begin that fits one part
    // (the lines and bytes a part holds beside its frame).
    std::size_t fit(std::size_t begin, bool later_part, bool framed) const
    {
        std::size_t rows = later_part ? title_lines : 0;
        std::size_t bytes = later_part ? frame_bytes : 0;
        std::size_t room_lines = max_lines - (framed ? nav_lines : 0);
        std::size_t room_bytes = max_bytes - (framed ? frame_bytes : 0);
        std::size_t i = begin;
        for (; i < topic->lines.size(); ++i) {
            std::size_t more_rows = 0, more_bytes = 0;
            lines_at(i, rows, later_part && i == begin, [&](const layout_text &line) {
                ++more_rows;
                more_bytes += line.size() + 1;
            });
            if (rows + more_rows > room_lines || bytes + more_bytes > room_bytes)
                break;
            rows += more_rows;
            bytes += more_bytes;
        }
        return i;
    }
};

bool blank(const layout_text &line) { return layout_trimmed(line).empty(); }

// Where to end a part that may hold lines [begin, most): never inside a
// block that fits in a part.
std::size_t cut_at(const plan_topic &t, const page_plan &pages, std::size_t begin, std::size_t most)
{
    if (most >= t.lines.size())
        return t.lines.size();
    std::vector<bool> blocked(most + 1, false);
    for (const plan_span &b : t.blocks) {
        // Blocks of this part that would fit a part of their own (one that
        // began in an earlier part was cut already).
        if (b.begin < begin || b.begin >= most || pages.fit(b.begin, true, true) < b.end)
            continue;
        for (std::size_t c = std::max(b.begin + 1, begin + 1); c < b.end && c <= most; ++c)
            blocked[c] = true;
    }
    std::vector<bool> heading(most + 1, false);
    for (std::size_t h : t.headings)
        if (h <= most)
            heading[h] = true;
    std::size_t half = begin + (most - begin) / 2;
    // Before a heading, after a blank line, or between any two lines, in the
    // second half of the room; only then after a blank line earlier, so
    // that a part is not left nearly empty.
    for (int pass = 0; pass < 5; ++pass)
        for (std::size_t c = most; c > (pass < 3 ? half : begin); --c) {
            if (blocked[c])
                continue;
            bool after_blank = blank(t.lines[c - 1]);
            if ((pass == 0 && after_blank && heading[c]) || ((pass == 1 || pass == 3) && after_blank) || pass == 2 ||
                pass == 4)
                return c;
        }
    return most;
}

void add_line(std::string &out, const layout_text &line)
{
    layout_append_utf8(out, line);
    out += '\n';
}

// A line of plain text, cut to fit a line, never beginning with a full stop.
layout_text plain_line(layout_text text)
{
    for (char32_t &c : text)
        if (c == '~')
            c = layout_tilde_stand_in;
    if (!text.empty() && text[0] == '.')
        text.insert(0, 1, U' ');
    text.resize(layout_fit(text, static_cast<std::size_t>(markup_counted_max)));
    return text;
}

layout_text link_line(const std::string &keyword, const char32_t *shown)
{
    return U"~" + layout_ascii(keyword.c_str()) + U"\"" + shown + U"\"~";
}

// The name of the part that holds target.
const std::string &part_holding(const plan_document *doc, int target)
{
    const plan_target &place = doc->targets[static_cast<std::size_t>(target)];
    const plan_topic &t = doc->topics[static_cast<std::size_t>(place.topic)];
    std::size_t line = place.line < 0 ? 0 : static_cast<std::size_t>(place.line);
    std::size_t k = static_cast<std::size_t>(std::upper_bound(t.part_start.begin(), t.part_start.end(), line) -
                                             t.part_start.begin());
    return t.part_name[k == 0 ? 0 : k - 1];
}

// line with each stand-in keyword replaced by the name of its part.
layout_text resolved(const plan_document *doc, const layout_text &line)
{
    if (line.find(U'\x01') == layout_text::npos)
        return line;
    layout_text out;
    const char32_t *p = line.data(), *end = p + line.size();
    while (p < end) {
        std::size_t length = 0;
        int target = plan_target_of(p, end, &length);
        if (target < 0) {
            out += *p++;
            continue;
        }
        out += layout_ascii(part_holding(doc, target).c_str());
        p += length;
    }
    return out;
}

// The list of a split topic's level-4 headings, each a link to the part
// holding it, put at t.list_at; what stands after it moves down.
void insert_list(const plan_document *doc, plan_topic &t, std::vector<plan_target> &targets, int topic)
{
    std::vector<layout_text> list{U""};
    for (const auto &listed : t.listed) {
        layout_pieces entry;
        layout_add_link(entry, plan_target_keyword(doc, listed.first),
                        listed.second.empty() ? U"(untitled)" : listed.second);
        for (layout_text &line : layout_wrap(entry, U"  ", U"    "))
            list.push_back(std::move(line));
    }
    std::size_t at = std::min(t.list_at, t.lines.size()), n = list.size();
    t.lines.insert(t.lines.begin() + static_cast<long>(at), list.begin(), list.end());
    auto shift = [&](std::size_t &line) {
        if (line >= at)
            line += n;
    };
    for (plan_span &b : t.blocks)
        shift(b.begin), shift(b.end);
    for (plan_table &table : t.tables) {
        shift(table.begin), shift(table.body), shift(table.end);
        for (std::size_t &row : table.rows)
            shift(row);
    }
    for (std::size_t &h : t.headings)
        shift(h);
    for (plan_target &place : targets)
        if (place.topic == topic && place.line >= static_cast<long>(at))
            place.line += static_cast<long>(n);
}

} // namespace

void writer_split(plan_document *doc)
{
    for (std::size_t index = 0; index < doc->topics.size(); ++index) {
        plan_topic &t = doc->topics[index];
        std::vector<layout_text> &lines = t.lines;
        while (!lines.empty() && blank(lines.back()))
            lines.pop_back();
        if (lines.empty())
            lines.push_back(plain_line(t.heading.empty() ? U"(empty)" : t.heading));
        t.part_start = {0};
        t.part_name = {t.name};
        if (page_plan(t).fit(0, false, false) == lines.size())
            continue;
        if (!t.listed.empty())
            insert_list(doc, t, doc->targets, static_cast<int>(index));
        page_plan pages(t);
        for (std::size_t i = 0;;) {
            std::size_t most = std::max(pages.fit(i, t.part_start.size() > 1, true), i + 1);
            std::size_t c = cut_at(t, pages, i, most);
            i = c;
            while (i < lines.size() && blank(lines[i]))
                ++i;
            if (i >= lines.size())
                break;
            t.part_start.push_back(i);
        }
        for (std::size_t k = 1; k < t.part_start.size(); ++k) {
            std::string name = plan_part_name(t.name, k + 1);
            auto reserved = doc->reserved_parts.find(name);
            bool ours = reserved != doc->reserved_parts.end() && reserved->second == t.name;
            if (doc->names.count(name) && !ours) {
                doc->part_name_clashed = true;
                name = plan_unique_name(doc, layout_ascii(name.c_str()));
            }
            doc->names.insert(name);
            t.part_name.push_back(name);
        }
    }
}

void writer_topic(const plan_document *doc, const plan_topic &t, std::string &out)
{
    const std::vector<layout_text> &lines = t.lines;
    page_plan pages(t);
    std::size_t parts = t.part_start.size();
    for (std::size_t k = 0; k < parts; ++k) {
        out += '.' + t.part_name[k] + '\n';
        std::size_t rows = 0;
        if (k > 0) {
            layout_text suffix = layout_ascii((", part " + std::to_string(k + 1)).c_str());
            layout_text title = t.heading.empty() ? layout_ascii(t.name.c_str()) : t.heading;
            title = title.substr(0, layout_fit(title, markup_counted_max - 1 - suffix.size()));
            add_line(out, plain_line(title + suffix));
            add_line(out, U"");
            rows = title_lines;
        }
        std::size_t end = k + 1 < parts ? t.part_start[k + 1] : lines.size();
        while (end > t.part_start[k] && blank(lines[end - 1]))
            --end;
        for (std::size_t i = t.part_start[k]; i < end; ++i)
            pages.lines_at(i, rows, k > 0 && i == t.part_start[k], [&](const layout_text &line) {
                add_line(out, resolved(doc, line));
                ++rows;
            });
        if (parts == 1)
            break;
        add_line(out, U"");
        layout_text nav;
        if (k > 0)
            nav = link_line(t.part_name[k - 1], U"Previous part");
        if (k + 1 < parts)
            nav += (nav.empty() ? U"" : U"  ") + link_line(t.part_name[k + 1], U"Next part");
        add_line(out, nav);
    }
}

void writer_title(plan_document *doc) { parse_add_heading(doc, 0, doc->title, 1, true, false); }

void writer_contents(plan_document *doc)
{
    if (doc->topics.size() == 1)
        return; // INDEX is the only topic
    parse_add_heading(doc, 0, U"Contents", 2, false, true);
    bool several = doc->files.size() > 1;
    for (std::size_t f = 0; f < doc->files.size(); ++f) {
        const plan_file &file = doc->files[f];
        layout_text base = layout_decode(plan_base_of(file.name).data(), plan_base_of(file.name).size());
        std::vector<layout_text> block;
        if (several) {
            layout_pieces entry;
            if (f > 0 && file.prelude)
                layout_add_link(entry, doc->topics[static_cast<std::size_t>(file.prelude_topic)].name, base);
            else
                layout_add_words(entry, base, 0);
            for (const layout_text &line : layout_wrap(entry, U"", U"  "))
                block.push_back(line);
        }
        int shallowest = 3;
        for (const plan_heading &h : file.headings)
            if (h.opens_topic)
                shallowest = std::min(shallowest, h.level);
        for (const plan_heading &h : file.headings) {
            if (!h.opens_topic)
                continue;
            const plan_topic &t = doc->topics[static_cast<std::size_t>(h.topic)];
            layout_pieces entry;
            layout_add_link(entry, t.name, t.heading);
            layout_text indent(static_cast<std::size_t>(2 * (h.level - shallowest + (several ? 1 : 0))), U' ');
            for (const layout_text &line : layout_wrap(entry, indent, indent + U"  "))
                block.push_back(line);
        }
        if (block.empty())
            continue;
        parse_add_block(doc, 0, block, several);
    }
}

} // namespace qs
