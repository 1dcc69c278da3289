// The driver of qsimport's conversion: each file cleaned for md4c, the
// headings of every file read and planned into topics before any text is
// laid out (so that links go forward as well as back), then INDEX, the
// files' text and the contents list, and the topics written in plan order.
#include "tools/markdown_import.h"

#include "tools/import_layout.h"
#include "tools/import_parse.h"
#include "tools/import_plan.h"
#include "tools/import_writer.h"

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

// The Markdown as clean UTF-8 (see layout_add_clean) for md4c, without its front matter.
static std::string clean_markdown(const std::string &bytes)
{
    layout_text text;
    text.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    std::size_t n = bytes.size();
    for (std::size_t i = front_matter_end(bytes); i < n;) {
        char32_t c;
        int length = layout_decode_one(p + i, n - i, &c);
        if (length == 0) {
            c = '?';
            length = 1;
        } else if (c == '\r') {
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

bool import_markdown(const std::vector<import_file> &files, std::string *source)
{
    plan_document doc;
    std::vector<std::string> texts;
    for (const import_file &f : files) {
        plan_file entry;
        entry.name = f.name;
        entry.normal = std::filesystem::path(plan_anchor_of(f.name)).lexically_normal();
        doc.files.push_back(std::move(entry));
        texts.push_back(clean_markdown(f.text));
    }
    if (doc.files.empty())
        doc.files.push_back({});
    texts.resize(doc.files.size());

    for (std::size_t f = 0; f < doc.files.size(); ++f)
        if (!parse_scan_file(&doc, static_cast<int>(f), texts[f]))
            return false;
    plan_topics(&doc);

    writer_title(&doc);
    for (std::size_t f = 0; f < doc.files.size(); ++f)
        if (!parse_render_file(&doc, static_cast<int>(f), texts[f]))
            return false;
    writer_contents(&doc);

    source->clear();
    for (plan_topic &t : doc.topics)
        writer_topic(&doc, t, *source);
    return true;
}

} // namespace qs
