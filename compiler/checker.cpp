#include "compiler/checker.h"

#include "compiler/checker_internal.h"
#include "compiler/unicode_check.h"
#include "format/link_scan.h"
#include "format/markup.h"
#include "format/unicode_text.h"

#include <cstdio>
#include <cstring>

namespace qs {

static struct {
    uint32_t line_number;                  // lines checked so far
    char current_topic[markup_header_max]; // last accepted header's name
    bool unicode;                          // lengths in columns, characters checked
} checker;

void check_reset()
{
    checker.line_number = 0;
    checker.current_topic[0] = '\0';
    checker.unicode = false;
}

void check_set_unicode(bool unicode) { checker.unicode = unicode; }

// The length of [begin, end) as the rules count it: bytes, or in a Unicode
// source columns.
static int counted(const char *begin, const char *end)
{
    return checker.unicode ? unicode_text_columns(begin, end) : static_cast<int>(end - begin);
}

// The bytes of the character at k (before end): 1, or in a Unicode source
// its UTF-8 sequence's.
static int character_length(const char *k, const char *end)
{
    if (!checker.unicode)
        return 1;
    return unicode_char_at(reinterpret_cast<const unsigned char *>(k), static_cast<std::size_t>(end - k)).length;
}

void check_plain_line() { ++checker.line_number; }

uint32_t check_line_number() { return checker.line_number; }

const char *check_current_topic() { return checker.current_topic; }

static void syntax_error(const char *text)
{
    std::printf("Syntax Error Line %-4u  %s\n", static_cast<unsigned>(checker.line_number), text);
}

static int check_header(const char *line)
{
    if (std::strlen(line) > static_cast<std::size_t>(markup_header_max)) {
        syntax_error("Keyword Too Long");
        return -1;
    }
    // A record with an empty name would end the topic index and hide every
    // later topic, so such a header is refused here.
    if (line[1] == '\n' || line[1] == '\0' || markup_is_space(static_cast<unsigned char>(line[1]))) {
        syntax_error("Missing Topic Name");
        return -1;
    }
    std::size_t length = std::strcspn(line + 1, "\n");
    if (length >= sizeof checker.current_topic)
        length = sizeof checker.current_topic - 1;
    std::memcpy(checker.current_topic, line + 1, length);
    checker.current_topic[length] = '\0';
    return 1;
}

int check_line(const char *line)
{
    ++checker.line_number;
    const char *end = line + std::strlen(line);
    const char *line_feed =
        static_cast<const char *>(std::memchr(line, markup_line_feed, static_cast<std::size_t>(end - line)));
    int count = counted(line, line_feed ? line_feed : end);

    bool characters_faulty = checker.unicode && unicode_check_characters(
                                                    line, static_cast<std::size_t>(end - line),
                                                    [](void *, const char *text) { syntax_error(text); }, nullptr);
    if (line[0] == markup_header)
        return check_header(line) < 0 || characters_faulty ? -1 : 1;

    const char *scan = line;
    while (*scan != '\0' && *scan != '\n') {
        bool fault = false;
        const char *next = nullptr; // where the scan goes on; none ends it
        // The first quote anywhere after the tilde opens the link's shown
        // text, even one beyond the closing tilde (format/link_scan.h).
        link_marks<char> link = link_scan(scan, end);
        if (link.tilde) {
            --count;
            if (!link.plain_tilde) {
                syntax_error("No Ending '~' In Keyword");
                fault = true;
            }
            if (link.keyword_mark - link.keyword > markup_keyword_max) {
                syntax_error("Keyword Too Long");
                fault = true;
            }
            if (!fault) {
                for (const char *k = link.keyword; k < link.keyword_mark;) {
                    unsigned char c = static_cast<unsigned char>(*k);
                    // A blank before the opening quote is let through, so that
                    // ~KEY "text"~ passes; one before a letter or digit is not.
                    if (markup_is_space(c) && (!link.quote || markup_is_alnum(static_cast<unsigned char>(k[1])))) {
                        syntax_error("No Spaces Allowed In Keyword");
                        fault = true;
                        break;
                    }
                    const char *next_character = k + character_length(k, link.keyword_mark);
                    count -= counted(k, next_character);
                    k = next_character;
                }
                --count;
            }
            if (link.quote) {
                const char *shown = link.quote + 1;
                if (!link.closing_quote) {
                    if (shown < end && (*shown == markup_link || *shown == ' '))
                        syntax_error("No Begining '\"' In String Constant");
                    else
                        syntax_error("No Ending '\"' In String Constant");
                    fault = true;
                } else if (counted(shown, link.closing_quote) > markup_shown_text_max) {
                    syntax_error("String Constant Too Long");
                    fault = true;
                } else {
                    // What stands between the closing quote and the closing tilde is not counted.
                    const char *after_quote = link.closing_quote + 1;
                    count -= counted(after_quote, link.closing_tilde ? link.closing_tilde : end);
                    if (link.closing_tilde) {
                        --count;
                    } else if (!fault) {
                        // A plain link followed by a quotation: the link never
                        // ends, and the viewer cannot show the line.
                        syntax_error("No Ending '~' In Keyword");
                        fault = true;
                    }
                    --count;
                }
            }
            if (!fault)
                next = link.quote ? link.closing_tilde + 1 : link.keyword_mark + 1;
        }
        bool last_step = !next || *next == '\0' || *next == '\n';
        if (last_step && count > markup_counted_max) {
            std::printf("Line Length Error:  %02u Chars    Line #%-4u   Topic '%s'\r\n", static_cast<unsigned>(count),
                        static_cast<unsigned>(checker.line_number), checker.current_topic);
            fault = true;
        }
        if (fault)
            return -1;
        if (!next)
            break;
        scan = next;
    }
    return characters_faulty ? -1 : 1;
}

} // namespace qs
