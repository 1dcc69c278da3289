/*
 * Writes planned topics as help source and adds the title and the table of contents to INDEX.
 * writer_topic copies a topic that fits the page and buffer limits as it is, and cuts a longer one
 * into named parts joined by links. writer_title and writer_contents only append to the lines of
 * topic 0, so they must run before writer_topic writes that topic, and after plan_topics has set
 * the names and the title.
 */
#include "tools/import_writer.h"

#include "format/markup.h"
#include "tools/import_parse.h"

#include <string>
#include <utility>
#include <vector>

namespace qs {

// ---- Topics into the source ----

static std::size_t text_bytes(const std::vector<layout_text> &lines, std::size_t from, std::size_t to)
{
    std::size_t bytes = 0;
    for (std::size_t i = from; i < to; ++i)
        bytes += lines[i].size() + 1;
    return bytes;
}

static void add_line(std::string &out, const layout_text &line)
{
    layout_append_utf8(out, line);
    out += '\n';
}

// A line of plain text, cut to fit a line, never beginning with a full stop.
static layout_text plain_line(layout_text text)
{
    // '~' opens and closes a link in the source, as link_line shows, so plain text must not hold
    // one.
    for (char32_t &c : text)
        if (c == '~')
            c = layout_tilde_stand_in;
    // A line beginning with '.' names a topic. The blank goes in before the cut, so it counts
    // towards the fit.
    if (!text.empty() && text[0] == '.')
        text.insert(0, 1, U' ');
    text.resize(layout_fit(text, static_cast<std::size_t>(markup_counted_max)));
    return text;
}

static layout_text link_line(const std::string &keyword, const char32_t *shown)
{
    // For SETUP_2 and "Next part" this gives ~SETUP_2"Next part"~.
    return U"~" + layout_ascii(keyword.c_str()) + U"\"" + shown + U"\"~";
}

void writer_topic(plan_document *doc, plan_topic &t, std::string &out)
{
    std::vector<layout_text> &lines = t.lines;
    // Trailing blank lines would count against the limits. A topic left with nothing shows its
    // heading instead, so each topic has at least one line.
    while (!lines.empty() && layout_trimmed(lines.back()).empty())
        lines.pop_back();
    if (lines.empty())
        lines.push_back(plain_line(t.heading.empty() ? U"(empty)" : t.heading));
    const std::size_t max_lines = static_cast<std::size_t>(markup_page_lines * markup_pages_max);
    const std::size_t max_bytes = static_cast<std::size_t>(markup_text_buffer - 1);
    if (lines.size() <= max_lines && text_bytes(lines, 0, lines.size()) <= max_bytes) {
        out += '.' + t.name + '\n';
        for (const layout_text &line : lines)
            add_line(out, line);
        return;
    }
    // Room for a part's first line and a blank, and for a blank and the
    // links at its end.
    const std::size_t frame_lines = 4;
    // Two full lines with their newlines, plus the newlines of the two blanks: the four lines of
    // frame_lines.
    const std::size_t frame_bytes = 2 * (static_cast<std::size_t>(markup_drawn_line_max) + 1) + 2;
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t j = i, bytes = 0;
        // The loop takes lines while they and the frame still fit; ++j inside the index adds the
        // size of the line just tested.
        while (j < lines.size() && j - i + frame_lines < max_lines &&
               bytes + lines[j].size() + 1 + frame_bytes <= max_bytes)
            bytes += lines[++j - 1].size() + 1;
        if (j < lines.size())
            for (std::size_t k = j; k > i + (j - i) / 2; --k)
                if (layout_trimmed(lines[k - 1]).empty()) {
                    j = k;
                    break;
                }
        parts.push_back({i, j});
        i = j;
        while (i < lines.size() && layout_trimmed(lines[i]).empty())
            ++i;
    }
    // The first part keeps the topic's name, so links to the topic still arrive. All names are
    // settled before anything is written, because a part links to the one after it.
    std::vector<std::string> names{t.name};
    for (std::size_t k = 1; k < parts.size(); ++k)
        names.push_back(plan_unique_name(
            doc, layout_ascii((t.name.substr(0, markup_name_max - 3) + "_" + std::to_string(k + 1)).c_str())));
    for (std::size_t k = 0; k < parts.size(); ++k) {
        out += '.' + names[k] + '\n';
        if (k > 0) {
            layout_text suffix = layout_ascii((", part " + std::to_string(k + 1)).c_str());
            layout_text title = t.heading.empty() ? layout_ascii(t.name.c_str()) : t.heading;
            // The title is shortened rather than the suffix, so the part number always shows; the
            // 1 is for the blank plain_line may put before a full stop.
            title = title.substr(0, layout_fit(title, markup_counted_max - 1 - suffix.size()));
            add_line(out, plain_line(title + suffix));
            add_line(out, U"");
        }
        std::size_t end = parts[k].second;
        while (end > parts[k].first && layout_trimmed(lines[end - 1]).empty())
            --end;
        for (std::size_t i = parts[k].first; i < end; ++i)
            add_line(out, lines[i]);
        add_line(out, U"");
        // The first part has only the next link, the last only the previous one.
        layout_text nav;
        if (k > 0)
            nav = link_line(names[k - 1], U"Previous part");
        if (k + 1 < parts.size())
            nav += (nav.empty() ? U"" : U"  ") + link_line(names[k + 1], U"Next part");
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
            // The first file's prelude is in INDEX, where this list stands, and a file without a
            // prelude has no topic of its own, so both appear as plain words.
            if (f > 0 && file.prelude)
                layout_add_link(entry, doc->topics[static_cast<std::size_t>(file.prelude_topic)].name, base);
            else
                layout_add_words(entry, base, 0);
            for (const layout_text &line : layout_wrap(entry, U"", U"  "))
                block.push_back(line);
        }
        for (const plan_heading &h : file.headings) {
            if (!h.opens_topic)
                continue;
            const plan_topic &t = doc->topics[static_cast<std::size_t>(h.topic)];
            layout_pieces entry;
            layout_add_link(entry, t.name, t.heading);
            // With several files the headings sit one step below the file's name: level 2 is
            // indented by 4, against 2 for a single file. Opening headings start at level 1, so
            // this is never negative.
            layout_text indent(static_cast<std::size_t>(2 * (h.level - (several ? 0 : 1))), U' ');
            for (const layout_text &line : layout_wrap(entry, indent, indent + U"  "))
                block.push_back(line);
        }
        if (block.empty())
            continue;
        // Blank lines separate the files' lists; a single file's list needs none.
        parse_add_block(doc, 0, block, several);
    }
}

} // namespace qs
