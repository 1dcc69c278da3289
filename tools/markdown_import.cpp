// The driver of qsimport's conversion: each file cleaned for md4c, the
// headings of every file read and planned into topics before any text is
// laid out (so that links go forward as well as back), then INDEX, the
// files' text and the contents list, and the topics written in plan order.
#include "tools/markdown_import.h"

#include "tools/import_layout.h"
#include "tools/import_parse.h"
#include "tools/import_plan.h"
#include "tools/import_writer.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qs {

// A block of metadata at the start of a file, between two lines of three
// hyphens, as static site generators read it: left out.
static std::size_t front_matter_end(const std::string &bytes)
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

// Windows-1252's characters for the bytes 0x80 to 0x9F (0: none there).
static const char16_t windows_1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::size_t import_first_line_not_utf8(const std::string &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t line = 1;
    for (std::size_t i = 0, n = bytes.size(); i < n;) {
        char32_t c;
        int length = layout_decode_one(p + i, n - i, &c);
        if (length == 0)
            return line;
        line += c == '\n';
        i += static_cast<std::size_t>(length);
    }
    return 0;
}

// The Markdown as clean UTF-8 (see layout_add_clean) for md4c, without its
// front matter; a file that is not UTF-8 is read as Windows-1252.
static std::string clean_markdown(const std::string &bytes)
{
    bool legacy = import_first_line_not_utf8(bytes) != 0;
    layout_text text;
    text.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t n = bytes.size();
    for (std::size_t i = front_matter_end(bytes); i < n;) {
        char32_t c;
        int length = 1;
        if (legacy) {
            c = p[i] >= 0x80 && p[i] < 0xA0 ? windows_1252[p[i] - 0x80] : p[i];
            if (c == 0)
                c = '?';
        } else {
            length = layout_decode_one(p + i, n - i, &c);
        }
        if (c == '\r') {
            c = '\n';
            if (i + 1 < n && p[i + 1] == '\n')
                ++length;
        }
        i += static_cast<std::size_t>(length);
        layout_add_clean(text, c);
    }
    std::string out;
    layout_append_utf8(out, text);
    return out;
}

// One conversion. doc->reserved_parts is filled in by the caller.
static bool convert(plan_document &doc, const std::vector<import_file> &files, const std::vector<std::string> &texts,
                    std::string *source)
{
    for (const import_file &f : files) {
        plan_file entry;
        entry.name = f.name;
        entry.normal = std::filesystem::path(plan_anchor_of(f.name)).lexically_normal();
        doc.files.push_back(std::move(entry));
    }
    if (doc.files.empty())
        doc.files.push_back({});

    for (std::size_t f = 0; f < doc.files.size(); ++f)
        if (!parse_scan_file(&doc, static_cast<int>(f), texts[f]))
            return false;
    plan_topics(&doc);

    writer_title(&doc);
    for (std::size_t f = 0; f < doc.files.size(); ++f)
        if (!parse_render_file(&doc, static_cast<int>(f), texts[f]))
            return false;
    writer_contents(&doc);
    writer_split(&doc);

    source->clear();
    for (const plan_topic &t : doc.topics)
        writer_topic(&doc, t, *source);
    return true;
}

bool import_markdown(const std::vector<import_file> &files, std::string *source)
{
    std::vector<std::string> texts;
    for (const import_file &f : files)
        texts.push_back(clean_markdown(f.text));
    texts.resize(std::max<std::size_t>(files.size(), 1));
    plan_document doc;
    if (!convert(doc, files, texts, source))
        return false;
    if (!doc.part_name_clashed)
        return true;
    // A heading took the name a part of a split topic should have: once
    // more, with the parts' names kept for them, so that the heading is
    // numbered on instead.
    plan_document again;
    for (const plan_topic &t : doc.topics)
        for (std::size_t k = 1; k < t.part_start.size(); ++k)
            again.reserved_parts.emplace(plan_part_name(t.name, k + 1), t.name);
    return convert(again, files, texts, source);
}

} // namespace qs
