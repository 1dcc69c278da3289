// qsview's line-by-line reader, for screen readers, braille displays, dumb
// terminals and scripts: a page of text, its links as a numbered list and a
// prompt, then one command a line. Nothing but text goes out (no escape, no
// bell). Pages, history, search and go-to are the help display's own.
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "engine/goto.h"
#include "engine/help.h"
#include "engine/history.h"
#include "engine/page.h"
#include "engine/plain_text.h"
#include "engine/reader.h"
#include "engine/search.h"
#include "format/alloc.h"
#include "format/cp437.h"
#include "format/markup.h"
#include "format/utf8.h"
#include "screen/console.h"
#include "screen/input_box.h"
#include "viewer/plain.h"

namespace qs {

namespace {

// The offset that stands for a list of topics that go-to wrote: no topic's
// stream can begin there.
constexpr uint32_t listed_topics = 0xFFFFFFFF;

// A link of the page shown: where it leads and what it shows.
struct shown_link {
    std::string keyword;
    std::string shown;
};

struct reader {
    uint8_t *text = nullptr;
    uint32_t topic = 0;
    char listed[topic_name_size] = {}; // what the list of topics shows, while topic is listed_topics
    int page = 0;
    history_node *history = nullptr;
    std::vector<shown_link> links; // of the page shown
    bool matched = false;          // match holds the last match shown
    search_place match = {};
    bool input_terminal = false;
    bool output_terminal = false;
    std::string input; // read but not yet taken
    int status = 0;
    std::FILE *messages = stderr; // standard output once the first page is shown
};

const char commands_text[] =
    "Commands (each followed by Enter):\n"
    "  NUMBER   follow the link of that number\n"
    "  Enter    next page (a line of blanks too)\n"
    "  p        previous page\n"
    "  b        back to the topic you came from\n"
    "  /WORD    search for WORD\n"
    "  n, N     next, previous match\n"
    "  g NAME   go to the topic NAME (g alone lists the topics)\n"
    "  ?        this list\n"
    "  q        leave (so does the end of input)\n";

} // namespace

// Puts out what was written so far. A terminal that hung up ends the
// program as SIGHUP does; any other failure ends the reader with status 1.
static bool flush_out(reader *r)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    if (errno == EIO && r->output_terminal)
        con_end_hung_up();
    r->status = 1;
    return false;
}

static void say(const reader *r, const char *message)
{
    std::fflush(stdout);
    std::fprintf(r->messages, "%s\n", message);
}

// What the user typed, written back: a control byte as "?", so that no
// escape or bell goes out.
static void put_typed(const std::string &typed)
{
    for (char c : typed) {
        auto b = static_cast<uint8_t>(c);
        std::fputc(b < ' ' || b == 0x7F ? '?' : b, stdout);
    }
}

// What the user typed in the locale's character set, as the help file holds
// text: code page 437 bytes ("?" for a character it lacks), as the window's
// boxes take typed characters, or a Unicode file's UTF-8.
static std::string typed_to_file_text(const std::string &typed)
{
    bool unicode = topic_index_kind() == text_kind::unicode;
    std::string bytes;
    std::mbstate_t state = {};
    const char *p = typed.data();
    std::size_t left = typed.size();
    while (left > 0) {
        wchar_t u = 0;
        std::size_t length = std::mbrtowc(&u, p, left, &state);
        if (length == 0 || length > left) { // a zero byte, or a sequence that is not one
            state = {};
            length = 1;
            u = static_cast<unsigned char>(*p);
            if (u >= 0x80)
                u = '?';
        }
        if (unicode && u >= 0x80) {
            char encoded[utf8_max_length];
            bytes.append(encoded, static_cast<std::size_t>(utf8_encode(static_cast<uint32_t>(u), encoded)));
        } else {
            int byte = u >= ' ' && u < 0x7F ? static_cast<int>(u) : cp437_byte(static_cast<uint32_t>(u));
            bytes += static_cast<char>(byte > 0 ? byte : '?');
        }
        p += length;
        left -= length;
    }
    return bytes;
}

enum class read_result { line, end };

// The next line of standard input, without its line feed. end at the end of
// input (a pipe or a file ends, Ctrl-D). A terminal that hangs up ends the
// program as SIGHUP does.
static read_result read_line(reader *r, std::string *line)
{
    for (;;) {
        std::size_t feed = r->input.find('\n');
        if (feed != std::string::npos) {
            line->assign(r->input, 0, feed);
            r->input.erase(0, feed + 1);
            return read_result::line;
        }
        pollfd p = {STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // For a pipe POLLHUP only says the writer is gone: what it wrote is
        // still read, and then the end of input comes.
        if (r->input_terminal && (p.revents & (POLLHUP | POLLERR)))
            con_end_hung_up();
        char block[4096];
        ssize_t got = read(STDIN_FILENO, block, sizeof block);
        if (got > 0) {
            r->input.append(block, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0 && errno == EIO && r->input_terminal)
            con_end_hung_up();
        break;
    }
    // A last line without its line feed still counts.
    if (r->input.empty())
        return read_result::end;
    line->swap(r->input);
    r->input.clear();
    return read_result::line;
}

// Loads the topic r shows. false, said, when it cannot be shown: too many
// pages, or no memory for a list of topics; a broken stream sets status 1.
static bool load(reader *r)
{
    if (r->topic == listed_topics) {
        if (!goto_list(r->listed, r->text)) {
            say(r, "Unable to Allocate Table Space");
            return false;
        }
    } else {
        switch (help_load_topic(r->text, r->topic)) {
        case help_result::ok:
        case help_result::damaged: // shown as far as it goes, as the display does
            break;
        case help_result::broken:
            std::fflush(stdout);
            std::fputs("Fatal error during code expansion.\n", stderr);
            r->status = 1;
            return false;
        default:
            say(r, "Unable to Allocate Table Space");
            break;
        }
    }
    if (help_load_text(r->text))
        return true;
    say(r, "Number of Pages Exceeded");
    return false;
}

// Writes the page r is on: its label, its lines, its links as a numbered list.
static void show_page(reader *r)
{
    std::printf("Page %d of %d\n", r->page + 1, help_page_count());
    r->links.clear();
    plain_line_pieces pieces;
    pieces.text = [&](const char *begin, const char *end) {
        plain_put(begin, end, plain_glyphs::locale, stdout, topic_index_kind());
    };
    pieces.link = [&](const help_link_span &link) {
        plain_put(link.shown, link.shown + link.shown_length, plain_glyphs::locale, stdout, topic_index_kind());
        r->links.push_back(
            {std::string(link.keyword, link.keyword_length), std::string(link.shown, link.shown_length)});
    };
    pieces.line_end = [&] { std::fputc(markup_line_feed, stdout); };
    plain_shown_lines(r->text + help_page_start(r->page), markup_page_lines, pieces, topic_index_kind());
    if (!r->links.empty())
        std::puts("Links:");
    for (std::size_t i = 0; i < r->links.size(); ++i) {
        std::printf("%zu. ", i + 1);
        const std::string &shown = r->links[i].shown;
        plain_put(shown.data(), shown.data() + shown.size(), plain_glyphs::locale, stdout, topic_index_kind());
        std::fputc(markup_line_feed, stdout);
    }
}

// Goes to the topic at offset (listed: what a list of topics shows),
// remembering the one left, and with show writes its first page. When it
// cannot be shown the reader stays where it was. false when the reader
// cannot go on.
static bool go_to(reader *r, uint32_t offset, const char *listed, bool show)
{
    uint32_t left = r->topic;
    if (!history_push(&r->history, left, r->listed)) {
        say(r, "Unable to Allocate Table Space");
        return true;
    }
    r->topic = offset;
    if (listed)
        std::memcpy(r->listed, listed, sizeof r->listed);
    if (load(r)) {
        r->page = 0;
        r->matched = false;
        if (show)
            show_page(r);
        return true;
    }
    if (r->status != 0)
        return false;
    // Back where it was: that topic loaded before, and loads again.
    history_pop(&r->history, &r->topic, r->listed);
    return load(r) || r->status == 0;
}

// Goes to the topic named name as a link to it does: _DEFAULT when there is
// none, "No Help Available" when that is missing too.
static bool go_to_name(reader *r, const char *name)
{
    auto found = topic_find(name);
    if (!found)
        found = topic_find(markup_default_topic);
    if (!found) {
        say(r, "No Help Available");
        return true;
    }
    return go_to(r, *found, nullptr, true);
}

static bool go_back(reader *r)
{
    if (!history_can_go_back(r->history)) {
        say(r, "There is no topic to go back to.");
        return true;
    }
    history_pop(&r->history, &r->topic, r->listed);
    r->page = 0;
    r->matched = false;
    if (!load(r))
        return r->status == 0;
    show_page(r);
    return true;
}

static void turn_to(reader *r, int page)
{
    if (page < 0) {
        say(r, "This is the first page.");
    } else if (page >= help_page_count()) {
        say(r, "This is the last page.");
    } else {
        r->page = page;
        show_page(r);
    }
}

// The line of the page shown where the match lies, as a line of its own.
static void say_match(reader *r)
{
    int line = r->match.line % markup_page_lines;
    std::printf("Found in line %d: ", line + 1);
    plain_line_pieces pieces;
    int at = 0;
    pieces.text = [&](const char *begin, const char *end) {
        if (at == line)
            plain_put(begin, end, plain_glyphs::locale, stdout, topic_index_kind());
    };
    pieces.link = [&](const help_link_span &link) {
        if (at == line)
            plain_put(link.shown, link.shown + link.shown_length, plain_glyphs::locale, stdout, topic_index_kind());
    };
    pieces.line_end = [&] { ++at; };
    plain_shown_lines(r->text + help_page_start(r->page), markup_page_lines, pieces, topic_index_kind());
    std::fputc(markup_line_feed, stdout);
}

// The next match (forward) or the previous one, from the last match while
// its page is shown, else from the top of the page (forward) or its end.
static bool search_again(reader *r, bool forward)
{
    if (search_text_length() == 0) {
        say(r, "Nothing to search for yet: /WORD searches for WORD.");
        return true;
    }
    int line, column;
    search_again_from(r->matched ? &r->match : nullptr, r->topic, r->page, forward, &line, &column);
    search_place found;
    switch (search_find(r->topic, line, column, forward, &found)) {
    case search_outcome::found:
        break;
    case search_outcome::not_found:
        say(r, "Not Found");
        return true;
    case search_outcome::no_memory:
        say(r, "Unable to Allocate Search Space");
        return true;
    }
    bool moved = false;
    if (found.topic != r->topic) {
        if (!go_to(r, found.topic, nullptr, false))
            return false;
        if (r->topic != found.topic)
            return true; // it could not be shown
        moved = true;
    }
    int page = found.line / markup_page_lines;
    if (moved || page != r->page) {
        r->page = page;
        show_page(r);
    }
    r->match = found;
    r->matched = true;
    say_match(r);
    return true;
}

static bool go_to_command(reader *r, const char *name)
{
    if (std::strlen(name) >= static_cast<std::size_t>(topic_name_size)) {
        say(r, "No Help Available");
        return true;
    }
    if ((name[0] != 0 && topic_find(name)) || goto_count(name) == 0)
        return go_to_name(r, name);
    char listed[topic_name_size] = {};
    std::strcpy(listed, name);
    return go_to(r, listed_topics, listed, true);
}

// The command on line; false when the reader ends.
static bool obey(reader *r, const std::string &command)
{
    std::size_t begin = command.find_first_not_of(" \t\r");
    std::size_t end = command.find_last_not_of(" \t\r");
    std::string c = begin == std::string::npos ? std::string() : command.substr(begin, end - begin + 1);
    if (c.empty()) {
        turn_to(r, r->page + 1);
    } else if (std::isdigit(static_cast<unsigned char>(c[0]))) {
        char *rest = nullptr;
        unsigned long number = std::strtoul(c.c_str(), &rest, 10);
        if (*rest != 0 || number < 1 || number > r->links.size()) {
            std::fputs("There is no link ", stdout);
            put_typed(c);
            std::fputs(" on this page.\n", stdout);
        } else {
            return go_to_name(r, r->links[number - 1].keyword.c_str());
        }
    } else if (c == "q") {
        return false;
    } else if (c == "p") {
        turn_to(r, r->page - 1);
    } else if (c == "b") {
        return go_back(r);
    } else if (c[0] == '/') {
        std::string wanted = typed_to_file_text(c.substr(1));
        if (!wanted.empty()) {
            if (wanted.size() > static_cast<std::size_t>(input_box_room_max))
                wanted.resize(input_box_room_max);
            search_set_text(wanted.c_str());
            r->matched = false;
        }
        return search_again(r, true);
    } else if (c == "n") {
        return search_again(r, true);
    } else if (c == "N") {
        return search_again(r, false);
    } else if (c == "g" || (c[0] == 'g' && (c[1] == ' ' || c[1] == '\t'))) {
        std::size_t name = c.find_first_not_of(" \t", 1);
        return go_to_command(r, name == std::string::npos ? "" : typed_to_file_text(c.substr(name)).c_str());
    } else if (c == "?") {
        std::fputs(commands_text, stdout);
    } else {
        std::fputs("Unknown command: ", stdout);
        put_typed(c);
        std::fputs(" (? lists the commands)\n", stdout);
    }
    return true;
}

int plain_reader(const char *path, const char *topic)
{
    std::setlocale(LC_CTYPE, "");
    if (!plain_open(path))
        return 1;
    reader r;
    r.input_terminal = isatty(STDIN_FILENO);
    r.output_terminal = isatty(STDOUT_FILENO);
    r.text = static_cast<uint8_t *>(alloc_get(help_text_size()));
    auto found = topic_find(topic);
    if (!found)
        found = topic_find(markup_default_topic);
    if (!r.text) {
        std::fputs("Unable to Allocate Buffer Space\n", stderr);
        r.status = 1;
    } else if (!found) {
        std::fputs("No Help Text\n", stderr);
        r.status = 1;
    } else if (!history_push(&r.history, 0, nullptr)) {
        std::fputs("Unable to Allocate Table Space\n", stderr);
        r.status = 1;
    } else {
        r.topic = *found;
        if (!load(&r)) {
            r.status = 1;
        } else {
            r.messages = stdout;
            show_page(&r);
            for (;;) {
                std::fputs("> ", stdout);
                if (!flush_out(&r))
                    break;
                std::string line;
                if (read_line(&r, &line) == read_result::end) {
                    std::fputc(markup_line_feed, stdout);
                    break;
                }
                if (!obey(&r, line))
                    break;
            }
            flush_out(&r);
        }
    }
    history_free(&r.history);
    alloc_free(r.text);
    help_close();
    return r.status;
}

} // namespace qs
