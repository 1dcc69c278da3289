#include "compiler/checker.h"

#include "compiler/checker_internal.h"
#include "format/markup.h"

#include <cstdio>
#include <cstring>

namespace qs {

static struct {
    uint32_t line_number;                  // lines checked so far
    char current_topic[markup_header_max]; // last accepted header's name
} checker;

void check_reset()
{
    checker.line_number = 0;
    checker.current_topic[0] = '\0';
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

// Characters from p up to the first quote or tilde, or up to the end of the
// string (its line feed counted) when there is neither.
static int span_to_mark(const char *p)
{
    return static_cast<int>(std::strcspn(p, "\"~"));
}

int check_line(const char *line)
{
    ++checker.line_number;
    const char *line_feed = std::strchr(line, '\n');
    int count = static_cast<int>(line_feed ? line_feed - line : std::strlen(line));

    if (line[0] == markup_header)
        return check_header(line);

    const char *scan = line;
    while (*scan != '\0' && *scan != '\n') {
        bool fault = false;
        const char *quote = nullptr;
        const char *link = std::strchr(scan, markup_link);
        const char *next = nullptr; // where the scan goes on; none ends it
        if (link) {
            // The first quote anywhere after the tilde opens this link's shown
            // text, even one beyond the closing tilde.
            quote = std::strchr(link + 1, markup_quote);
            ++link;
            --count;
            if (!std::strchr(link, markup_link)) {
                syntax_error("No Ending '~' In Keyword");
                fault = true;
            }
            if (span_to_mark(link) > markup_keyword_max) {
                syntax_error("Keyword Too Long");
                fault = true;
            }
            if (!fault) {
                while (*link != markup_quote && *link != markup_link) {
                    unsigned char c = static_cast<unsigned char>(*link);
                    // A blank before the opening quote is let through, so that
                    // ~KEY "text"~ passes; one before a letter or digit is not.
                    if (markup_is_space(c) &&
                        (!quote || markup_is_alnum(static_cast<unsigned char>(link[1])))) {
                        syntax_error("No Spaces Allowed In Keyword");
                        fault = true;
                        break;
                    }
                    --count;
                    ++link;
                }
                --count;
                ++link;
            }
            if (quote) {
                ++quote;
                const char *closing = std::strchr(quote, markup_quote);
                if (!closing) {
                    if (*quote == markup_link || *quote == ' ')
                        syntax_error("No Begining '\"' In String Constant");
                    else
                        syntax_error("No Ending '\"' In String Constant");
                    fault = true;
                } else if (closing - quote > markup_shown_text_max) {
                    syntax_error("String Constant Too Long");
                    fault = true;
                } else {
                    quote = closing + 1;
                    while (*quote != '\0' && *quote != markup_link) {
                        --count;
                        ++quote;
                    }
                    if (*quote == markup_link) {
                        --count;
                        ++quote;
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
                next = quote ? quote : link;
        }
        bool last_step = !next || *next == '\0' || *next == '\n';
        if (last_step && count > markup_counted_max) {
            std::printf("Line Length Error:  %02u Chars    Line #%-4u   Topic '%s'\r\n",
                        static_cast<unsigned>(count), static_cast<unsigned>(checker.line_number),
                        checker.current_topic);
            fault = true;
        }
        if (fault)
            return -1;
        if (!next)
            break;
        scan = next;
    }
    return 1;
}

} // namespace qs
