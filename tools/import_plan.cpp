#include "tools/import_plan.h"

#include "format/markup.h"

#include <algorithm>
#include <cctype>

namespace qs {

// ---- Names and anchors ----

// Latin-1 letters as the ASCII letters a topic name uses.
static char ascii_letter(char32_t c)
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
std::string plan_unique_name(plan_document *doc, const layout_text &text)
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
static std::string slug(const layout_text &text)
{
    layout_text out;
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
    layout_append_utf8(bytes, out);
    return bytes;
}

// An anchor of a link as written: percent escapes decoded, lower case.
std::string plan_anchor_of(const std::string &href)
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
    layout_text wide = layout_decode(out.data(), out.size());
    for (char32_t &c : wide)
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c += 0x20;
    out.clear();
    layout_append_utf8(out, wide);
    return out;
}

static std::string stem_of(const std::string &name) { return std::filesystem::path(name).stem().string(); }

std::string plan_base_of(const std::string &name) { return std::filesystem::path(name).filename().string(); }

// Topics and names for every heading of every file.
void plan_topics(plan_document *doc)
{
    doc->names = {markup_index_topic, markup_default_topic};
    doc->topics.push_back({markup_index_topic, U"", 0, 0, {}});
    for (std::size_t f = 0; f < doc->files.size(); ++f) {
        plan_file &file = doc->files[f];
        int current = 0;
        if (file.prelude && f > 0) {
            layout_text base = layout_decode(plan_base_of(file.name).data(), plan_base_of(file.name).size());
            layout_text stem = layout_decode(stem_of(file.name).data(), stem_of(file.name).size());
            doc->topics.push_back({plan_unique_name(doc, stem), base, 0, static_cast<int>(f), {}});
            current = static_cast<int>(doc->topics.size()) - 1;
        }
        file.prelude_topic = current;
        file.first_topic = file.prelude || f == 0 ? current : -1;
        std::unordered_map<std::string, int> slugs_seen;
        for (plan_heading &h : file.headings) {
            if (h.opens_topic) {
                layout_text shown = h.text.empty() ? U"(untitled)" : h.text;
                doc->topics.push_back({plan_unique_name(doc, shown), shown, h.level, static_cast<int>(f), {}});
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
    const plan_file &first = doc->files.front();
    for (const plan_heading &h : first.headings)
        if (h.level == 1 && !h.text.empty()) {
            doc->title = h.text;
            break;
        }
    if (doc->title.empty() && !first.headings.empty())
        doc->title = first.headings.front().text;
    if (doc->title.empty())
        doc->title = layout_decode(stem_of(first.name).data(), stem_of(first.name).size());
    if (doc->title.empty())
        doc->title = U"Contents";
}

int plan_link_target(const plan_document *doc, int file, const std::string &href)
{
    const plan_file &here = doc->files[static_cast<std::size_t>(file)];
    std::size_t hash = href.find('#');
    std::string path = href.substr(0, hash);
    std::string anchor = hash == std::string::npos ? "" : plan_anchor_of(href.substr(hash + 1));
    const plan_file *target = nullptr;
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
        std::filesystem::path wanted = (here.normal.parent_path() / plan_anchor_of(path)).lexically_normal();
        for (const plan_file &f : doc->files) {
            std::string lower = plan_anchor_of(f.normal.string());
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

} // namespace qs
