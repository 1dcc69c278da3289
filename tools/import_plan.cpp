/*
 * Turns the files' headings into topics with unique names, gives their anchors targets, and
 * resolves links against both. plan_topics does this in a fixed order: it opens the topics, names
 * them, then numbers the targets and fills each file's anchor map, which plan_link_target reads
 * later. Target t is the beginning of topic t, so a topic's index also serves as a target number.
 * A target travels through laid-out text as a keyword of control characters, which
 * plan_target_keyword makes and plan_target_of reads back. Names handed out are kept in
 * doc->names, so none is given twice.
 */
#include "tools/import_plan.h"

#include "format/markup.h"

#include <algorithm>
#include <cctype>

namespace qs {

// ---- Names and anchors ----

// Latin-1 letters as the ASCII letters a topic name uses.
static char ascii_letter(char32_t c)
{
    // One entry for each code from 0xC0 to 0xFF, in order: 0xC9 (É) is entry 9, 'E'. The signs at
    // 0xD7 and 0xF7 are no letters and act as separators in plan_unique_name.
    static const char latin1[] = "AAAAAAECEEEEIIIIDNOOOOO*OUUUUYTsaaaaaaeceeeeiiiidnooooo/ouuuuyty";
    if (c < 0x80)
        return static_cast<char>(c);
    if (c >= 0xC0 && c <= 0xFF)
        return latin1[c - 0xC0];
    // A blank becomes a separator there, so a heading wholly in another script leaves the name
    // empty and falls back to TOPIC.
    return ' ';
}

// A topic name (at most 18 characters, upper case, each one a letter, a digit,
// '-' or '_') suggested by text, made unique among doc->names and kept there.
std::string plan_unique_name(plan_document *doc, const layout_text &text)
{
    std::string base;
    // A run of other characters becomes one '_', and none is put at the beginning: "C++ &
    // Über-Setup" gives C_UBER-SETUP.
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
    // Trimmed a second time because the cut to the longest name can fall just after a '_'.
    while (!base.empty() && base.back() == '_')
        base.pop_back();
    if (base.empty())
        base = "TOPIC";
    std::string name = base;
    if (doc->names.count(name)) {
        // The numbers a base has tried stay tried: twenty thousand headings
        // of one name are numbered in one pass, not one search each.
        int &next = doc->next_number.try_emplace(base, 2).first->second;
        // With SETUP taken, the first clash tries SETUP_2 and leaves 3 as the next number. The
        // loop goes on when a numbered name is taken too, for instance by a heading whose own text
        // is "Setup 2".
        do
            name = plan_part_name(base, static_cast<std::size_t>(next++));
        while (doc->names.count(name));
    }
    doc->names.insert(name);
    return name;
}

std::string plan_part_name(const std::string &name, std::size_t k)
{
    std::string suffix = "_" + std::to_string(k);
    // With the limit of 18, part 12 keeps 15 characters of the name and adds "_12". The inner
    // minimum leaves at least one character of the name and keeps the unsigned subtraction from
    // wrapping.
    std::string base = name.substr(0, markup_name_max - std::min<std::size_t>(suffix.size(), markup_name_max - 1));
    return base + suffix;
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
        // Letters beyond Latin-1 stay in the anchor; the listed ranges of signs, and whatever
        // below 0xC0 is not kept above, drop out. Each blank gives its own hyphen, so "A & B"
        // becomes "a--b".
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
        // A '%' without two hex digits after it stays as written, as in "100%".
        if (c == '%' && i + 2 < href.size() && std::isxdigit(static_cast<unsigned char>(href[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(href[i + 2]))) {
            c = static_cast<char>(std::stoi(href.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        out += c;
    }
    // Decoded only after the escapes are bytes again, since one character may span several:
    // "%C3%89" becomes É, then é. The lower-casing covers the same ranges as slug, or a link would
    // miss the heading's anchor.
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

static plan_topic new_topic(const layout_text &heading, int level, int file)
{
    plan_topic t;
    t.heading = heading;
    t.level = level;
    t.file = file;
    return t;
}

// Topics and names for every heading of every file.
void plan_topics(plan_document *doc)
{
    // The names already spoken for go in first, so that no heading can take them.
    doc->names = {markup_index_topic, markup_default_topic};
    for (const auto &part : doc->reserved_parts)
        doc->names.insert(part.first);
    doc->topics.push_back(new_topic(U"", 0, 0));
    doc->topics[0].name = markup_index_topic;
    std::vector<std::size_t> preludes;
    for (std::size_t f = 0; f < doc->files.size(); ++f) {
        plan_file &file = doc->files[f];
        int current = 0;
        // Text before the first topic heading of the first file goes into INDEX, topic 0; in a
        // later file it gets a level-0 topic of its own, whose heading is the file's name.
        if (file.prelude && f > 0) {
            layout_text base = layout_decode(plan_base_of(file.name).data(), plan_base_of(file.name).size());
            doc->topics.push_back(new_topic(base, 0, static_cast<int>(f)));
            current = static_cast<int>(doc->topics.size()) - 1;
            preludes.push_back(doc->topics.size() - 1);
        }
        file.prelude_topic = current;
        // -1 means not yet known: the first heading that opens a topic settles it, and a file with
        // neither prelude nor such a heading falls back to INDEX below.
        file.first_topic = file.prelude || f == 0 ? current : -1;
        for (plan_heading &h : file.headings) {
            if (h.opens_topic) {
                layout_text shown = h.text.empty() ? U"(untitled)" : h.text;
                doc->topics.push_back(new_topic(shown, h.level, static_cast<int>(f)));
                current = static_cast<int>(doc->topics.size()) - 1;
                if (file.first_topic < 0)
                    file.first_topic = current;
            }
            h.topic = current;
        }
        if (file.first_topic < 0)
            file.first_topic = 0;
    }
    // Headings are named before the files' own topics, so that a file's
    // text before its first heading does not take that heading's name.
    for (std::size_t t = 1; t < doc->topics.size(); ++t)
        if (doc->topics[t].level > 0)
            doc->topics[t].name = plan_unique_name(doc, doc->topics[t].heading);
    // The heading shows the whole file name, but the topic name comes from the stem: guide.md
    // suggests GUIDE.
    for (std::size_t t : preludes) {
        const std::string &name = doc->files[static_cast<std::size_t>(doc->topics[t].file)].name;
        doc->topics[t].name = plan_unique_name(doc, layout_decode(stem_of(name).data(), stem_of(name).size()));
    }

    // The first targets are the topics' beginnings; a heading that opens no
    // topic and an HTML anchor get one of their own, placed when the text is
    // laid out.
    doc->targets.clear();
    // These must come first and in topic order. Headings below use h.topic as their target, and
    // plan_link_target returns first_topic as one.
    for (std::size_t t = 0; t < doc->topics.size(); ++t)
        doc->targets.push_back({static_cast<int>(t), 0});
    for (plan_file &file : doc->files) {
        std::unordered_map<std::string, int> slugs_seen;
        for (plan_heading &h : file.headings) {
            if (h.opens_topic) {
                h.target = h.topic;
            } else {
                h.target = static_cast<int>(doc->targets.size());
                doc->targets.push_back({h.topic, -1});
                if (h.level == 4 && h.outside && h.topic > 0)
                    doc->topics[static_cast<std::size_t>(h.topic)].listed.push_back({h.target, h.text});
            }
            std::string s = slug(h.text);
            // The second "Setup" of a file gets both "setup_1" and "setup-1", the first plain
            // "setup". emplace never replaces an entry, so an anchor that already exists keeps its
            // earlier target.
            int seen = slugs_seen[s]++;
            // A repeated heading's anchor gets a number: "-1" on the usual
            // hosting sites, "_1" from some generators.
            if (seen > 0) {
                file.anchors.emplace(s + "_" + std::to_string(seen), h.target);
                s += "-" + std::to_string(seen);
            }
            file.anchors.emplace(s, h.target);
        }
        for (const auto &anchor : file.html_anchors) {
            // The count of headings before the anchor picks the topic: 0 is the prelude's, 2 that
            // of headings[1].
            int topic = anchor.second == 0 ? file.prelude_topic : file.headings[anchor.second - 1].topic;
            // The target is added only when the anchor was new, which keeps the number stored in
            // the map equal to the index of the entry pushed next.
            if (file.anchors.emplace(anchor.first, static_cast<int>(doc->targets.size())).second)
                doc->targets.push_back({topic, -1});
        }
    }

    // The title is the first level-1 heading with text, else the first heading of any level, else
    // the file's stem, else "Contents". front() needs at least one file.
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
        // A scheme needs only letters, digits, '+', '-' or '.' before the first colon: "mailto:x"
        // is outside the files, while "dir/a:b" is still looked up as a path because of its slash.
        bool scheme = colon != std::string::npos && colon > 0 &&
                      std::all_of(path.begin(), path.begin() + static_cast<long>(colon), [](char c) {
                          return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                      });
        if (scheme || path.rfind("//", 0) == 0 || path.rfind("www.", 0) == 0)
            return -1;
        // A relative path starts from the folder of the linking file; "." and ".." are folded by
        // text alone, without touching the disk.
        std::filesystem::path wanted = (here.normal.parent_path() / plan_anchor_of(path)).lexically_normal();
        for (const plan_file &f : doc->files) {
            std::string lower = plan_anchor_of(f.normal.string());
            if (lower == wanted.string())
                target = &f;
        }
        if (!target)
            return -1;
    }
    // "other.md" and "other.md#" both go to that file's first topic, but a bare "#" within the
    // linking file names no heading and gives -2.
    if (anchor.empty())
        return hash == std::string::npos || target != &here ? target->first_topic : -2;
    auto found = target->anchors.find(anchor);
    return found == target->anchors.end() ? -2 : found->second;
}

std::string plan_target_keyword(const plan_document *doc, int target)
{
    const plan_target &t = doc->targets[static_cast<std::size_t>(target)];
    // The 3 is room for an underscore and a two-digit part number. Target 7 in topic SETUP gets
    // room for 8: the mark 1, the digit, and six marks of 2.
    std::size_t room = std::min<std::size_t>(doc->topics[static_cast<std::size_t>(t.topic)].name.size() + 3,
                                             static_cast<std::size_t>(markup_name_max));
    std::string keyword = "\x01" + std::to_string(target) + "\x02";
    if (keyword.size() < room)
        keyword.append(room - keyword.size(), '\x02');
    return keyword;
}

int plan_target_of(const char32_t *p, const char32_t *end, std::size_t *length)
{
    if (p == end || *p != 1)
        return -1;
    const char32_t *q = p + 1;
    long target = 0;
    for (; q < end && *q >= '0' && *q <= '9'; ++q)
        target = target * 10 + (*q - '0');
    // At least one digit and a closing mark are required; otherwise *length is left untouched.
    if (q == p + 1 || q == end || *q != 2)
        return -1;
    // The padding counts towards the length, so that the caller replaces the whole keyword.
    while (q < end && *q == 2)
        ++q;
    *length = static_cast<std::size_t>(q - p);
    return static_cast<int>(target);
}

} // namespace qs
