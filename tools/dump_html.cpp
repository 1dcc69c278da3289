// qsdump's html command. The topics are read and their lines taken apart by
// the code that print uses; this module only turns them into pages and
// writes the files.
#include "tools/dump_html.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/help.h"
#include "format/cp437.h"
#include "format/markup.h"
#include "format/utf8.h"
#include "screen/term_writer.h" // the VGA palette
#include "tools/dump_topics.h"

namespace qs {

namespace {

// Base names that some systems refuse for a file whatever its extension.
const char *const reserved_names[] = {"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                      "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                      "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};

// The viewer keeps this many bytes of a link's keyword and looks that up.
constexpr std::size_t keyword_kept = markup_keyword_max - 1;

// What one run of the command writes, and where its links lead.
struct site {
    std::string dir;
    std::vector<dump_topic> topics;
    std::vector<std::string> files; // each topic's page; empty for a hidden one
    std::string missing;            // where a link without a topic leads
    bool no_help_used = false;      // some link leads to the "No Help Available" page
    mode_t mode = 0644;             // the files' permissions, as the umask allows
};

} // namespace

std::string html_file_name(const char *name)
{
    std::string base;
    bool whole = *name != 0;
    for (const char *p = name; *p; ++p) {
        char c = *p;
        // A stored lower-case letter: KEYS and Keys need two files.
        if (c >= 'a' && c <= 'z')
            whole = false;
        if (!markup_is_alnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') {
            whole = false;
            continue;
        }
        base += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (base.empty())
        base = "topic";
    for (const char *reserved : reserved_names)
        if (base == reserved) {
            base += '_';
            whole = false;
        }
    if (!whole) {
        // A full stop never appears in a base, so these names cannot meet
        // the plain ones; the digits give the name back.
        base += '.';
        for (const char *p = name; *p; ++p) {
            static const char digits[] = "0123456789abcdef";
            unsigned char c = static_cast<unsigned char>(*p);
            base += digits[c >> 4];
            base += digits[c & 15];
        }
    }
    return base + ".html";
}

// Text from the help file as HTML: each byte as its code page 437 glyph in
// UTF-8 (a Unicode file's UTF-8 as it stands, a byte that is not UTF-8 as
// U+FFFD), the characters that HTML reads as markup escaped.
static void put_text(std::string *out, const char *begin, const char *end, text_kind kind = text_kind::cp437)
{
    while (begin < end) {
        uint8_t c = static_cast<uint8_t>(*begin);
        if (kind == text_kind::unicode && c >= 0x80) {
            utf8_step step =
                utf8_decode(reinterpret_cast<const unsigned char *>(begin), static_cast<std::size_t>(end - begin));
            if (step.status == utf8_status::complete) {
                out->append(begin, step.length);
                begin += step.length;
            } else {
                *out += "\xEF\xBF\xBD";
                ++begin;
            }
            continue;
        }
        ++begin;
        switch (c) {
        case '&':
            *out += "&amp;";
            break;
        case '<':
            *out += "&lt;";
            break;
        case '>':
            *out += "&gt;";
            break;
        case '"':
            *out += "&quot;";
            break;
        case '\'':
            *out += "&#39;";
            break;
        default: {
            char bytes[utf8_max_length];
            out->append(bytes, static_cast<std::size_t>(utf8_encode(cp437_unicode(c), bytes)));
        }
        }
    }
}

static void put_text(std::string *out, const std::string &text)
{
    put_text(out, text.data(), text.data() + text.size());
}

static void put_link(std::string *out, const std::string &file, const char *begin, const char *end,
                     text_kind kind = text_kind::cp437)
{
    *out += "<a href=\"";
    put_text(out, file);
    *out += "\">";
    put_text(out, begin, end, kind);
    *out += "</a>";
}

struct css_color {
    const char *property;
    int color; // a PC colour, 0 to 15
};

// One rule of the stylesheet: its fixed declarations, then its colours.
static void put_rule(std::string *css, const char *selector, const std::string &fixed,
                     std::initializer_list<css_color> colors)
{
    *css += selector;
    *css += " { " + fixed;
    for (const css_color &c : colors) {
        char value[16];
        std::snprintf(value, sizeof value, "#%06x", static_cast<unsigned>(term_pc_rgb(c.color)));
        *css += c.property;
        *css += ": ";
        *css += value;
        *css += "; ";
    }
    *css += "}\n";
}

// The stylesheet: the help window's colours as the viewer draws it, the
// selected link's for a link under the pointer or the keyboard's focus, the
// key bar's for the way back to the index.
static std::string stylesheet()
{
    const display_colors &c = help_colors();
    std::string css;
    put_rule(&css, "body", "margin: 1em; font-family: monospace; ", {{"background", 0}});
    // The window and the key bar under it are as wide as the text.
    put_rule(&css, ".screen", "display: inline-block; ", {});
    put_rule(&css, ".window", "position: relative; padding: 0.8em 1ch 0.5em 1ch; border: 2px solid; ",
             {{"background", c.window_bg}, {"color", c.text_fg}, {"border-color", c.frame_fg}});
    put_rule(&css, ".title", "position: absolute; top: -0.7em; left: 0; right: 0; text-align: center; ", {});
    put_rule(&css, ".title span", "white-space: pre; ", {{"background", c.window_bg}, {"color", c.title_fg}});
    put_rule(&css, "pre", "margin: 0; min-width: " + std::to_string(markup_text_columns) + "ch; font-family: inherit; ",
             {});
    put_rule(&css, "a", "text-decoration: none; ", {{"color", c.link_fg}});
    put_rule(&css, "a:hover, a:focus", "outline: none; ", {{"background", c.select_bg}, {"color", c.select_fg}});
    put_rule(&css, "hr", "border: 0; border-top: 1px solid; margin: 0.5em 0; ", {{"color", c.frame_fg}});
    put_rule(&css, "nav", "margin-top: 0.5em; padding: 0 1ch; ", {{"background", c.bar_bg}, {"color", c.bar_text_fg}});
    put_rule(&css, "nav a", "", {{"color", c.bar_key_fg}});
    return css;
}

// A whole page around body (the window's fixed-width blocks), titled title
// (bytes of the help file); with a way back to the index unless it is one.
static std::string page(const std::string &title, const std::string &body, bool is_index,
                        text_kind kind = text_kind::cp437)
{
    std::string html =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width\">\n<title>";
    put_text(&html, title.data(), title.data() + title.size(), kind);
    html += "</title>\n<link rel=\"stylesheet\" href=\"";
    html += html_stylesheet_name;
    html +=
        "\">\n</head>\n<body>\n<div class=\"screen\">\n<main class=\"window\">\n"
        "<div class=\"title\"><span> Help </span></div>\n";
    html += body;
    html += "</main>\n";
    if (!is_index) {
        html += "<nav>";
        static const char back[] = "Index";
        put_link(&html, html_index_name, back, back + sizeof back - 1);
        html += "</nav>\n";
    }
    html += "</div>\n</body>\n</html>\n";
    return html;
}

// Where a link to keyword (length bytes) leads: the page of the topic the
// viewer would show.
static const std::string &link_target(site *s, const char *keyword, std::size_t length)
{
    int found = dump_find_topic(s->topics, keyword, length < keyword_kept ? length : keyword_kept);
    if (found < 0) {
        if (s->missing == html_no_help_name)
            s->no_help_used = true;
        return s->missing;
    }
    return s->files[static_cast<std::size_t>(found)];
}

// Opens a fixed-width block. A browser drops a line feed right after the
// tag, so one stands there, and a first line that is empty stays.
constexpr const char *block_start = "<pre>\n";

// A topic's lines as the viewer shows them, a page of the viewer to each
// fixed-width block, a rule between them.
static std::string topic_body(site *s, const dump_topic &topic)
{
    std::string body = block_start;
    int lines = 0;
    bool page_ends = false;
    dump_line_pieces pieces;
    pieces.text = [&](const char *begin, const char *end) {
        // Every line starts with its text, empty or not.
        if (page_ends) {
            body += "</pre>\n<hr>\n";
            body += block_start;
        }
        page_ends = false;
        put_text(&body, begin, end, topic.kind);
    };
    pieces.link = [&](const help_link_span &link) {
        put_link(&body, link_target(s, link.keyword, link.keyword_length), link.shown, link.shown + link.shown_length,
                 topic.kind);
    };
    pieces.line_end = [&] {
        body += markup_line_feed;
        page_ends = ++lines % markup_page_lines == 0;
    };
    dump_shown_lines(topic.text.data(), pieces, topic.kind);
    body += "</pre>\n";
    return body;
}

// index.html for a file without INDEX: every topic, in file order.
static std::string topic_list(const site &s)
{
    std::string body = block_start + std::string("Topics\n\n");
    for (std::size_t i = 0; i < s.topics.size(); ++i) {
        if (s.files[i].empty())
            continue;
        const std::string &name = s.topics[i].name;
        put_link(&body, s.files[i], name.data(), name.data() + name.size(), s.topics[i].kind);
        body += markup_line_feed;
    }
    body += "</pre>\n";
    return body;
}

// Writes content to dir/name through a file of its own beside it, renamed
// over dir/name once it is whole, so that no reader sees half a page. false
// (reported on err) when it cannot: the file beside is removed, an old
// dir/name stays as it was.
static bool write_file(const site &s, const std::string &name, const std::string &content, std::FILE *err)
{
    std::string path = s.dir + "/" + name;
    std::string temporary = s.dir + "/." + name + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        std::fprintf(err, "qsdump: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const char *at = content.data();
    std::size_t left = content.size();
    bool written = fchmod(fd, s.mode) == 0;
    while (written && left > 0) {
        ssize_t done = write(fd, at, left);
        if (done < 0 && errno == EINTR)
            continue;
        written = done > 0;
        if (done == 0)
            errno = ENOSPC;
        if (written) {
            at += done;
            left -= static_cast<std::size_t>(done);
        }
    }
    written = written && fsync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && written) {
        written = false;
        saved = errno;
    }
    if (written && rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    if (written)
        saved = errno;
    unlink(temporary.c_str());
    std::fprintf(err, "qsdump: cannot write %s: %s\n", path.c_str(), std::strerror(saved));
    return false;
}

// false (reported) when dir is neither there nor can be made.
static bool make_dir(const char *dir, std::FILE *err)
{
    if (mkdir(dir, 0777) == 0)
        return true;
    int saved = errno;
    struct stat status;
    if (saved == EEXIST && stat(dir, &status) == 0 && S_ISDIR(status.st_mode))
        return true;
    std::fprintf(err, "qsdump: cannot create %s: %s\n", dir, std::strerror(saved == EEXIST ? ENOTDIR : saved));
    return false;
}

int dump_html(const uint8_t *data, std::size_t size, const char *dir, std::FILE *err)
{
    site s;
    if (!dump_read_topics(data, size, &s.topics, err))
        return 1;
    s.dir = dir;
    mode_t mask = umask(0);
    umask(mask);
    s.mode = 0666 & ~mask;
    for (const dump_topic &topic : s.topics)
        s.files.push_back(topic.hidden ? std::string() : html_file_name(topic.name.c_str()));
    std::string default_name = markup_default_topic;
    int fallback = dump_find_topic(s.topics, default_name.data(), default_name.size());
    s.missing = fallback < 0 ? html_no_help_name : s.files[static_cast<std::size_t>(fallback)];

    if (!make_dir(dir, err) || !write_file(s, html_stylesheet_name, stylesheet(), err))
        return 1;
    for (std::size_t i = 0; i < s.topics.size(); ++i) {
        if (s.files[i].empty())
            continue;
        std::string body = topic_body(&s, s.topics[i]);
        if (!write_file(s, s.files[i], page(s.topics[i].name, body, s.files[i] == html_index_name, s.topics[i].kind),
                        err))
            return 1;
    }
    std::string index_name = markup_index_topic;
    if (dump_find_topic(s.topics, index_name.data(), index_name.size()) < 0 &&
        !write_file(s, html_index_name, page("Topics", topic_list(s), true), err))
        return 1;
    if (s.no_help_used &&
        !write_file(s, html_no_help_name,
                    page("No Help Available", block_start + std::string("No Help Available\n</pre>\n"), false), err))
        return 1;
    return 0;
}

} // namespace qs
