// The help engine on the headless console: pages, links, the navigation loop,
// opening and closing, driven by scripted keys and clicks. The screen is read
// back cell by cell, with its attributes, whenever the display beeps: the
// test's beep callback takes a snapshot, and a key that the display refuses
// (Ctrl-B) asks for one between two actions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/help.h"
#include "engine/library_reset.h"
#include "engine/page.h"
#include "engine/page_internal.h"
#include "engine/reader.h"
#include "format/alloc.h"
#include "screen/console.h"
#include "screen/mouse.h"
#include "screen/window.h"
#include "screen/zones_internal.h"
#include "tests/help_file_writer.h"
#include "tests/library_fixture.h"
#include "tests/scripted_keys.h"

using namespace qs;

namespace {

struct snapshot {
    std::vector<uint8_t> cells;
    std::string current_link; // shown text of the selected link, "" when none
    int links = 0;
};

struct recorder {
    std::vector<snapshot> shots;
    int fail_after = -1; // the next beep lets this many allocations pass, then one fails
};

recorder rec;

void record_beep()
{
    snapshot s;
    const uint8_t *screen = con_screen_memory();
    s.cells.assign(screen, screen + con_screen_bytes);
    if (link_current())
        s.current_link = link_current()->shown_text;
    if (link_entry *l = link_first()) {
        do {
            ++s.links;
            l = l->next;
        } while (l != link_first());
    }
    rec.shots.push_back(s);
    if (rec.fail_after >= 0) {
        alloc_fail_after(rec.fail_after);
        rec.fail_after = -1;
    }
}

void snap() { key(2); } // Ctrl-B
void down() { extended(0x50); }
void up() { extended(0x48); }
void left() { extended(0x4B); }
void right() { extended(0x4D); }
void pgdn() { extended(0x51); }
void pgup() { extended(0x49); }
void alt_f1() { extended(0x68); }
void enter() { key(13); }
void esc() { key(27); }

// A left click on a screen cell: press, then release.
void click(int column, int row)
{
    con_script_mouse(1, (column - 1) * 8, (row - 1) * 8);
    con_script_mouse(0, (column - 1) * 8, (row - 1) * 8);
}
void right_click(int column, int row)
{
    con_script_mouse(2, (column - 1) * 8, (row - 1) * 8);
    con_script_mouse(0, (column - 1) * 8, (row - 1) * 8);
}

uint8_t char_at(const std::vector<uint8_t> &cells, int column, int row)
{
    return cells[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2)];
}
int attr_at(const std::vector<uint8_t> &cells, int column, int row)
{
    return cells[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2 + 1)];
}
std::string text_at(const std::vector<uint8_t> &cells, int column, int row, int length)
{
    std::string s;
    for (int i = 0; i < length; ++i)
        s += static_cast<char>(char_at(cells, column + i, row));
    return s;
}
std::vector<uint8_t> screen_now()
{
    const uint8_t *screen = con_screen_memory();
    return std::vector<uint8_t>(screen, screen + con_screen_bytes);
}

// The first line of a page is on screen row 5, from column 7.
std::string page_line(const snapshot &s, int line) { return text_at(s.cells, 7, 4 + line, 66); }
std::string label(const snapshot &s) { return text_at(s.cells, 62, 4, 11); }
std::string footer(const snapshot &s) { return text_at(s.cells, 62, 22, 11); }

const std::string rule(11, '\xC4');
const std::string footer_pgdn = std::string(5, '\xC4') + " PgDn ";
const std::string footer_pgup = std::string(5, '\xC4') + " PgUp ";
const std::string footer_both = " PgUp/PgDn ";

std::string padded(const std::string &text) { return text + std::string(66 - text.size(), ' '); }

std::string lines(int count, const char *prefix = "Line ")
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += prefix + std::to_string(i) + "\n";
    return text;
}

// Default colours as attributes.
constexpr int text_attr = 0x71;     // blue on light grey
constexpr int link_attr = 0x70;     // black on light grey
constexpr int selected_attr = 0x5E; // yellow on magenta
constexpr int frame_attr = 0x71;

class EngineTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        rec = recorder();
    }

    // The library and the recorder at their start values: for each test, and
    // for each row of a table of cases.
    void restart()
    {
        library_reset();
        rec = recorder();
    }

    // Writes the topics as a help file and opens it with the recording beep.
    void open(const std::vector<topic_text> &topics, bool mouse = false)
    {
        std::string path = (dir_ / "test.hlp").string();
        ASSERT_TRUE(write_help_file(path, topics));
        if (mouse)
            con_headless_mouse_buttons(3);
        ASSERT_EQ(help_open(path.c_str(), mouse ? 1 : 0, record_beep), help_result::ok);
        ASSERT_EQ(mouse_in_use(), mouse);
    }

    // Runs help_show on topic and returns the scripted events it left unread;
    // what it returned is in shown.
    std::size_t show(const char *topic)
    {
        shown = help_show(topic);
        return con_headless_pending();
    }
    help_result shown = help_result::ok;
};

// A screen that help_show must leave exactly as it found it.
void fill_screen()
{
    uint8_t *screen = con_screen_memory();
    for (int i = 0; i < 2000; ++i) {
        screen[2 * i] = static_cast<uint8_t>('A' + i % 26);
        screen[2 * i + 1] = static_cast<uint8_t>(i % 128);
    }
    con_window(3, 2, 60, 20);
    con_goto(11, 7);
    con_set_attr(0x2C);
}

struct screen_state {
    std::vector<uint8_t> cells;
    int attr, column, row, shape, left, top, right, bottom;
    bool operator==(const screen_state &) const = default;
};

screen_state state_now()
{
    screen_state s{screen_now(), con_attr(), con_column(), con_row(), con_cursor_shape(), 0, 0, 0, 0};
    con_get_window(&s.left, &s.top, &s.right, &s.bottom);
    return s;
}

std::vector<topic_text> display_example()
{
    std::string index = "Start here: ~A~ please.\nOr read ~B \"the B topic\"~.\n" + lines(18, "Index line ");
    return {{"INDEX", index},
            {"A", "This is topic A.\nBack to ~INDEX~.\n"},
            {"B", "This is topic B.\nSee ~A\"topic A\"~.\n"}};
}

} // namespace

// ---- The display example of the navigation loop ----

TEST_F(EngineTest, DisplayExampleWalksThroughTopicsAndRestoresTheScreen)
{
    open(display_example());
    fill_screen();
    screen_state before = state_now();
    snap(); // 0: INDEX page 1 of 2
    down();
    snap(); // 1: B selected
    enter();
    snap(); // 2: topic B
    alt_f1();
    snap();   // 3: INDEX again, A selected
    alt_f1(); // 4: beeps at the bottom marker
    pgdn();
    snap(); // 5: page 2 of 2
    pgdn(); // 6: beeps on the last page
    esc();
    key('x'); // never read: Esc left before it
    EXPECT_EQ(show("index"), 2u);
    ASSERT_EQ(rec.shots.size(), 7u);

    const snapshot &s0 = rec.shots[0];
    // Key bar on row 25: key names light cyan, descriptions yellow, on blue.
    EXPECT_EQ(text_at(s0.cells, 5, 25, 6), "Alt/F1");
    EXPECT_EQ(attr_at(s0.cells, 5, 25), 0x1B);
    EXPECT_EQ(text_at(s0.cells, 11, 25, 13), " Prev Topic  ");
    EXPECT_EQ(attr_at(s0.cells, 12, 25), 0x1E);
    EXPECT_EQ(text_at(s0.cells, 24, 25, 5), "\x18\x19\x1B\x1A-");
    EXPECT_EQ(text_at(s0.cells, 41, 25, 4), "<\xC4\xD9-");
    EXPECT_EQ(attr_at(s0.cells, 44, 25), 0x1B);
    EXPECT_EQ(text_at(s0.cells, 58, 25, 19), "ESC-Exit QUILLSCOPE");
    EXPECT_EQ(attr_at(s0.cells, 61, 25), 0x1B);
    EXPECT_EQ(attr_at(s0.cells, 62, 25), 0x1E);
    for (int column : {1, 4, 77, 80}) {
        EXPECT_EQ(char_at(s0.cells, column, 25), ' ');
        EXPECT_EQ(attr_at(s0.cells, column, 25), 0x1E);
    }
    // The window: frame, title, page label, footer.
    EXPECT_EQ(char_at(s0.cells, 5, 3), 0xDA);
    EXPECT_EQ(attr_at(s0.cells, 5, 3), frame_attr);
    EXPECT_EQ(char_at(s0.cells, 74, 22), 0xD9);
    EXPECT_EQ(text_at(s0.cells, 37, 3, 6), " Help ");
    EXPECT_EQ(attr_at(s0.cells, 37, 3), 0x7F);
    EXPECT_EQ(label(s0), "Page 1 of 2");
    EXPECT_EQ(attr_at(s0.cells, 62, 4), frame_attr);
    EXPECT_EQ(footer(s0), footer_pgdn);
    EXPECT_EQ(attr_at(s0.cells, 70, 22), frame_attr);
    EXPECT_EQ(attr_at(s0.cells, 75, 10), 0x07) << "shadow";
    // Links drawn without their markup, the first one selected.
    EXPECT_EQ(page_line(s0, 1), padded("Start here: A please."));
    EXPECT_EQ(page_line(s0, 2), padded("Or read the B topic."));
    EXPECT_EQ(attr_at(s0.cells, 7, 5), text_attr);
    EXPECT_EQ(attr_at(s0.cells, 19, 5), selected_attr);
    EXPECT_EQ(attr_at(s0.cells, 20, 5), text_attr);
    EXPECT_EQ(attr_at(s0.cells, 14, 6), text_attr);
    EXPECT_EQ(attr_at(s0.cells, 15, 6), link_attr);
    EXPECT_EQ(attr_at(s0.cells, 25, 6), link_attr);
    EXPECT_EQ(attr_at(s0.cells, 26, 6), text_attr);
    EXPECT_EQ(page_line(s0, 16), padded("Index line 14"));
    EXPECT_EQ(page_line(s0, 17), padded(""));
    EXPECT_EQ(s0.current_link, "A");
    EXPECT_EQ(s0.links, 2);

    const snapshot &s1 = rec.shots[1];
    EXPECT_EQ(s1.current_link, "the B topic");
    EXPECT_EQ(attr_at(s1.cells, 19, 5), link_attr);
    EXPECT_EQ(attr_at(s1.cells, 15, 6), selected_attr);
    EXPECT_EQ(attr_at(s1.cells, 25, 6), selected_attr);

    const snapshot &s2 = rec.shots[2];
    EXPECT_EQ(label(s2), "Page 1 of 1");
    EXPECT_EQ(footer(s2), rule);
    EXPECT_EQ(page_line(s2, 1), padded("This is topic B."));
    EXPECT_EQ(page_line(s2, 2), padded("See topic A."));
    EXPECT_EQ(page_line(s2, 3), padded(""));
    EXPECT_EQ(attr_at(s2.cells, 11, 6), selected_attr);
    EXPECT_EQ(s2.current_link, "topic A");

    const snapshot &s3 = rec.shots[3];
    EXPECT_EQ(label(s3), "Page 1 of 2");
    EXPECT_EQ(s3.current_link, "A");
    EXPECT_EQ(page_line(s3, 1), page_line(s0, 1));
    EXPECT_TRUE(rec.shots[4].cells == s3.cells) << "the beep changes nothing";

    const snapshot &s5 = rec.shots[5];
    EXPECT_EQ(label(s5), "Page 2 of 2");
    EXPECT_EQ(footer(s5), footer_pgup);
    EXPECT_EQ(page_line(s5, 1), padded("Index line 15"));
    EXPECT_EQ(page_line(s5, 4), padded("Index line 18"));
    EXPECT_EQ(page_line(s5, 5), padded(""));
    EXPECT_EQ(s5.current_link, "");
    EXPECT_TRUE(rec.shots[6].cells == s5.cells);

    EXPECT_TRUE(state_now() == before) << "screen, attribute, window, cursor position and shape come back";
}

TEST_F(EngineTest, CursorShapeAndExplodeAreRestoredAndTheWindowGrows)
{
    open(display_example());
    help_set_explode(1);
    help_set_cursor(0x0007);
    fill_screen();
    screen_state before = state_now();
    snap();
    esc();
    unsigned long clock = con_headless_clock();
    show("INDEX");
    EXPECT_EQ(con_headless_clock() - clock, 34u * 5) << "34 steps of the growing window";
    ASSERT_EQ(rec.shots.size(), 1u);
    EXPECT_EQ(label(rec.shots[0]), "Page 1 of 2");
    EXPECT_TRUE(state_now() == before);
    EXPECT_EQ(con_cursor_shape(), 0x0007);
}

// ---- Pages ----

TEST_F(EngineTest, PageCountsAndFooters)
{
    struct page_case {
        int lines;
        int pages;
    };
    for (const page_case c : {page_case{1, 1}, {16, 1}, {17, 2}, {48, 3}, {144, 9}}) {
        SCOPED_TRACE(c.lines);
        restart();
        open({{"INDEX", lines(c.lines)}});
        snap();
        for (int p = 1; p < c.pages; ++p) {
            pgdn();
            snap();
        }
        pgdn(); // beeps on the last page
        esc();
        show("INDEX");
        ASSERT_EQ(rec.shots.size(), static_cast<std::size_t>(c.pages + 1));
        for (int p = 0; p < c.pages; ++p) {
            const snapshot &s = rec.shots[static_cast<std::size_t>(p)];
            EXPECT_EQ(label(s), "Page " + std::to_string(p + 1) + " of " + std::to_string(c.pages));
            std::string expected_footer = c.pages == 1       ? rule
                                          : p == 0           ? footer_pgdn
                                          : p == c.pages - 1 ? footer_pgup
                                                             : footer_both;
            EXPECT_EQ(footer(s), expected_footer);
            EXPECT_EQ(page_line(s, 1), padded("Line " + std::to_string(16 * p + 1)));
            int on_page = std::min(16, c.lines - 16 * p);
            EXPECT_EQ(page_line(s, on_page), padded("Line " + std::to_string(16 * p + on_page)));
            if (on_page < 16) {
                EXPECT_EQ(page_line(s, on_page + 1), padded(""));
            }
        }
    }
}

TEST_F(EngineTest, TooManyLinesShowsNumberOfPagesExceededAndLeaves)
{
    open({{"INDEX", lines(145)}, {"SHORT", "a\n"}});
    fill_screen();
    screen_state before = state_now();
    snap();
    unsigned long clock = con_headless_clock();
    EXPECT_EQ(show("INDEX"), 2u) << "nothing was read";
    EXPECT_EQ(con_headless_clock() - clock, 1000u) << "the message box";
    EXPECT_TRUE(rec.shots.empty());
    EXPECT_TRUE(state_now() == before);

    // The same through a link: the display leaves from there.
    restart();
    open({{"INDEX", "~BIG~\n"}, {"BIG", lines(145)}});
    enter();
    snap();
    EXPECT_EQ(show("INDEX"), 2u);
    EXPECT_TRUE(rec.shots.empty());
}

TEST_F(EngineTest, LastLineWithoutLineFeedAndEmptyTopic)
{
    open({{"INDEX", "first\nlast without line feed"}, {"EMPTY", ""}});
    snap();
    esc();
    show("INDEX");
    snap();
    enter(); // no link: beeps
    down();  // no link: nothing
    esc();
    show("EMPTY");
    ASSERT_EQ(rec.shots.size(), 3u);
    EXPECT_EQ(page_line(rec.shots[0], 2), padded("last without line feed"));
    EXPECT_EQ(label(rec.shots[1]), "Page 1 of 1");
    EXPECT_EQ(footer(rec.shots[1]), rule);
    EXPECT_EQ(page_line(rec.shots[1], 1), padded(""));
    EXPECT_EQ(rec.shots[1].links, 0);
}

// ---- Rendering lines ----

class RenderTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        clear_text_window();
    }
    // The page's text window, blank; no link recorded.
    void clear_text_window()
    {
        con_window(7, 4, 72, 21);
        con_set_attr(text_attr);
        con_clear();
    }
    std::vector<link_entry> links()
    {
        std::vector<link_entry> all;
        if (link_entry *l = link_first()) {
            do {
                all.push_back(*l);
                l = l->next;
            } while (l != link_first());
        }
        return all;
    }
};

TEST_F(RenderTest, ShownTextLinkThenPlainLink)
{
    con_goto(1, 2);
    help_render_line("Go ~FILES  \"Loading files\"~ or ~KEYS~ now\n");
    std::vector<uint8_t> cells = screen_now();
    EXPECT_EQ(text_at(cells, 7, 5, 30), "Go Loading files or KEYS now  ");
    EXPECT_EQ(attr_at(cells, 9, 5), text_attr);
    for (int column = 10; column <= 22; ++column)
        EXPECT_EQ(attr_at(cells, column, 5), link_attr) << column;
    EXPECT_EQ(attr_at(cells, 23, 5), text_attr);
    for (int column = 27; column <= 30; ++column)
        EXPECT_EQ(attr_at(cells, column, 5), link_attr) << column;
    EXPECT_EQ(attr_at(cells, 31, 5), text_attr);
    EXPECT_EQ(con_column(), 1);
    EXPECT_EQ(con_row(), 3) << "the line feed, then the carriage return";

    std::vector<link_entry> all = links();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_STREQ(all[0].keyword, "FILES");
    EXPECT_STREQ(all[0].shown_text, "Loading files");
    EXPECT_EQ(all[0].column, 4);
    EXPECT_EQ(all[0].row, 2);
    EXPECT_STREQ(all[1].keyword, "KEYS");
    EXPECT_STREQ(all[1].shown_text, "KEYS");
    EXPECT_EQ(all[1].column, 21);
    EXPECT_EQ(all[1].row, 2);
    EXPECT_EQ(link_current(), link_first()->next) << "the link added last is current while drawing";
    EXPECT_EQ(link_first()->next->next, link_first()) << "circular";
}

TEST_F(RenderTest, DamagedAndOverlongMarkup)
{
    struct render_case {
        const char *line;
        const char *shown; // what the row shows
        std::vector<std::pair<std::string, std::string>> links;
    };
    const render_case cases[] = {
        {"plain text \"quoted\" here\n", "plain text \"quoted\" here", {}},
        {"no end ~KEY here\n", "no end ~KEY here", {}},
        {"open ~KEY\"shown text\n", "open ~KEY\"shown text", {}},
        {"no tilde ~KEY\"shown\" after\n", "no tilde ~KEY\"shown\" after", {}},
        {"~A~ then ~B without end\n", "A then ~B without end", {{"A", "A"}}},
        // The rule of the first quote: a quote after a plain link opens its shown text.
        {"~KEY~ and \"quoted\"~ rest\n", "quoted rest", {{"KEY~", "quoted"}}},
        {"~ABCDEFGHIJKLMNOPQRSTUVWXYZ~\n",
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
         {{"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}}},
        {"~K\"123456789012345678901234567890123\"~!\n",
         "123456789012345678901234567890!",
         {{"K", "123456789012345678901234567890"}}},
        {"~~ empty\n", " empty", {{"", ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        restart();
        clear_text_window();
        con_goto(1, 2);
        help_render_line(c.line);
        EXPECT_EQ(text_at(screen_now(), 7, 5, 66), padded(c.shown));
        std::vector<link_entry> all = links();
        ASSERT_EQ(all.size(), c.links.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            EXPECT_EQ(all[i].keyword, c.links[i].first);
            EXPECT_EQ(all[i].shown_text, c.links[i].second);
        }
    }
}

TEST_F(RenderTest, ControlBytesInTextAreShownNotObeyed)
{
    // A bell, an escape, a carriage return and a backspace from the file are
    // glyphs on the page (in text and in a link), not actions.
    con_goto(1, 2);
    help_render_line("a\ab\x1b[2Jc\rd\be ~K\"x\ay\"~\n");
    std::vector<uint8_t> cells = screen_now();
    EXPECT_EQ(text_at(cells, 7, 5, 16), "a\ab\x1b[2Jc\rd\be x\ay");
    EXPECT_EQ(con_headless_bell_count(), 0);
    link_highlight(link_first(), 1);
    EXPECT_EQ(con_headless_bell_count(), 0);
    EXPECT_EQ(char_at(screen_now(), 21, 5), 7);
}

TEST_F(RenderTest, LongStoredLineIsCutToTheWorkLine)
{
    // A line of 200 characters: the page draws its first 78, then goes on
    // with the next line.
    open({{"INDEX", std::string(200, 'x') + "\nnext\n"}});
    snap();
    esc();
    show("INDEX");
    ASSERT_EQ(rec.shots.size(), 1u);
    EXPECT_EQ(page_line(rec.shots[0], 1), std::string(66, 'x'));
    EXPECT_EQ(page_line(rec.shots[0], 2), padded(std::string(12, 'x')));
    EXPECT_EQ(page_line(rec.shots[0], 3), padded("next"));
}

// ---- Navigation ----

TEST_F(EngineTest, LinkSelectionWrapsAround)
{
    open({{"INDEX", "~A~ ~B~\n~C~\n"}, {"ONE", "only ~A~ here\n"}});
    up();
    snap();
    down();
    snap();
    right();
    snap();
    left();
    snap();
    esc();
    show("INDEX");
    up();
    snap();
    down();
    snap();
    esc();
    show("ONE");
    std::vector<std::string> selected;
    for (const auto &s : rec.shots)
        selected.push_back(s.current_link);
    EXPECT_EQ(selected, (std::vector<std::string>{"C", "A", "B", "A", "A", "A"}));
    // With one link, it is drawn selected again.
    EXPECT_EQ(attr_at(rec.shots[5].cells, 12, 5), selected_attr);
}

TEST_F(EngineTest, FamiliarKeysTurnPagesPickLinksAndLeave)
{
    // Three pages, the links on the first.
    open({{"INDEX", "~A~ ~B~ ~C~\n" + lines(40)}});
    const struct {
        int scan, code; // scan 0: an ASCII key
        const char *label, *link;
        bool beeps;
    } steps[] = {
        {0, 9, "Page 1 of 3", "B", false},                                       // Tab
        {0, 9, "Page 1 of 3", "C", false},    {0, 9, "Page 1 of 3", "A", false}, // round to the first
        {0x0F, 0, "Page 1 of 3", "C", false},                                    // Shift-Tab
        {0, ' ', "Page 2 of 3", "", false},                                      // Space
        {0x4F, 0, "Page 3 of 3", "", false},                                     // End
        {0x4F, 0, "Page 3 of 3", "", true},                                      // already there
        {0, ' ', "Page 3 of 3", "", true},                                       // no next page
        {0x47, 0, "Page 1 of 3", "A", false},                                    // Home
        {0x47, 0, "Page 1 of 3", "A", true},                                     // already there
    };
    std::vector<std::pair<std::string, std::string>> expected;
    for (const auto &s : steps) {
        if (s.scan)
            extended(s.scan);
        else
            key(s.code);
        snap();
        for (int shots = s.beeps ? 2 : 1; shots > 0; --shots)
            expected.emplace_back(s.label, s.link);
    }
    key('q');
    snap(); // never read: q has left
    EXPECT_EQ(show("INDEX"), 2u);
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto &s : rec.shots)
        seen.emplace_back(label(s), s.current_link);
    EXPECT_EQ(seen, expected);
}

TEST_F(EngineTest, RefusedKeysBeepThroughTheHostCallback)
{
    open({{"INDEX", "no links here\n"}, {"TWO", lines(20)}});
    // Each of these beeps once; the arrows on a page without links do not.
    pgup();
    pgdn();
    enter();
    alt_f1();
    key('z');
    key(1); // Ctrl-A
    up();
    down();
    left();
    right();
    esc();
    show("INDEX");
    EXPECT_EQ(rec.shots.size(), 6u);
    EXPECT_EQ(con_headless_bell_count(), 0) << "the host's beep replaces the bell";

    rec = recorder();
    pgup(); // first page: beep
    pgdn();
    pgdn(); // last page: beep
    pgup();
    pgup(); // first page again: beep
    esc();
    show("TWO");
    EXPECT_EQ(rec.shots.size(), 3u);
}

TEST_F(EngineTest, DefaultBeepRingsTheBell)
{
    std::string path = (dir_ / "bell.hlp").string();
    ASSERT_TRUE(write_help_file(path, {{"INDEX", "text\n"}}));
    ASSERT_EQ(help_open(path.c_str(), 0, nullptr), help_result::ok);
    key('z');
    key('z');
    esc();
    show("INDEX");
    EXPECT_EQ(con_headless_bell_count(), 2);
}

TEST_F(EngineTest, DefaultTopicFallbacks)
{
    open({{"INDEX", "~NOWHERE~ ~SELF~\n" + lines(20)}, {"SELF", "~SELF~ again\n"}, {"_DEFAULT", "No help yet.\n"}});
    // A missing topic shows _DEFAULT; going back beeps at once.
    snap();
    alt_f1();
    esc();
    show("missing");
    ASSERT_EQ(rec.shots.size(), 2u);
    EXPECT_EQ(page_line(rec.shots[0], 1), padded("No help yet."));

    // A link to a missing topic shows _DEFAULT; Alt-F1 brings back page 1 of
    // the topic that held the link.
    rec = recorder();
    pgdn();
    enter(); // page 2 has no link: beeps
    pgup();
    enter();
    snap();
    alt_f1();
    snap();
    esc();
    show("INDEX");
    ASSERT_EQ(rec.shots.size(), 3u);
    EXPECT_EQ(page_line(rec.shots[1], 1), padded("No help yet."));
    EXPECT_EQ(label(rec.shots[2]), "Page 1 of 2");
    EXPECT_EQ(rec.shots[2].current_link, "NOWHERE");

    // A link to its own topic reloads it and can be gone back from.
    rec = recorder();
    enter();
    enter();
    alt_f1();
    snap();
    alt_f1();
    snap();
    alt_f1(); // the bottom marker: beep
    esc();
    show("SELF");
    EXPECT_EQ(rec.shots.size(), 3u);
    EXPECT_EQ(page_line(rec.shots[1], 1), padded("SELF again"));
}

TEST_F(EngineTest, MissingTopicWithoutDefault)
{
    open({{"INDEX", "~NOWHERE~ and ~A~\n"}, {"A", "Topic A\n"}});
    fill_screen();
    screen_state before = state_now();
    unsigned long clock = con_headless_clock();
    snap();
    EXPECT_EQ(show("missing"), 2u);
    EXPECT_EQ(con_headless_clock() - clock, 1000u) << "No Help Text";
    EXPECT_TRUE(rec.shots.empty());
    EXPECT_TRUE(state_now() == before);

    // A link that leads nowhere: "No Help Available", and the page stays.
    con_start_headless();
    enter();
    snap();
    down();
    snap();
    esc();
    clock = con_headless_clock();
    show("INDEX");
    EXPECT_EQ(con_headless_clock() - clock, 1000u);
    ASSERT_EQ(rec.shots.size(), 2u);
    EXPECT_EQ(page_line(rec.shots[0], 1), padded("NOWHERE and A"));
    EXPECT_EQ(rec.shots[0].current_link, "NOWHERE");
    EXPECT_EQ(rec.shots[1].current_link, "A");
    EXPECT_EQ(attr_at(rec.shots[1].cells, 19, 5), selected_attr) << "the page's text window came back";
}

TEST_F(EngineTest, NoHelpFile)
{
    unsigned long clock = con_headless_clock();
    std::vector<uint8_t> cells = screen_now();
    EXPECT_EQ(help_show("INDEX"), help_result::no_file);
    EXPECT_EQ(con_headless_clock() - clock, 1000u);
    EXPECT_TRUE(screen_now() == cells);
}

// ---- The mouse ----

TEST_F(EngineTest, ClicksOnKeyBarFooterAndLinks)
{
    open({{"INDEX", "~A~ ~B~\n" + lines(40)}, {"A", "In A: ~INDEX~\n"}, {"B", "In B\n"}}, true);
    snap();
    click(30, 25); // PICK: the next link
    snap();
    click(69, 22); // the footer's PgDn
    snap();
    click(64, 22); // PgUp of " PgUp/PgDn "
    snap();
    click(69, 22);
    click(69, 22); // PgDn of " PgUp/PgDn "
    snap();
    click(69, 22); // PgUp of the last page's footer
    snap();
    click(10, 25); // AltF1 with nothing to go back to: beep
    pgup();
    snap();
    click(24, 25); // PICK, its first column
    click(55, 25); // RET, its last column: follows B
    snap();
    click(21, 25); // AltF1, its last column: goes back
    snap();
    click(7, 5); // the link A: selected and followed at once
    snap();
    click(40, 15); // nothing there: beep
    click(76, 25); // ESC, its last column
    snap();
    EXPECT_EQ(show("INDEX"), 2u);
    ASSERT_EQ(rec.shots.size(), 12u);
    EXPECT_EQ(rec.shots[0].current_link, "A");
    EXPECT_EQ(rec.shots[1].current_link, "B");
    EXPECT_EQ(label(rec.shots[2]), "Page 2 of 3");
    EXPECT_EQ(footer(rec.shots[2]), footer_both);
    EXPECT_EQ(label(rec.shots[3]), "Page 1 of 3");
    EXPECT_EQ(label(rec.shots[4]), "Page 3 of 3");
    EXPECT_EQ(label(rec.shots[5]), "Page 2 of 3");
    EXPECT_EQ(label(rec.shots[6]), "Page 2 of 3") << "the beep of AltF1";
    EXPECT_EQ(label(rec.shots[7]), "Page 1 of 3");
    EXPECT_EQ(page_line(rec.shots[8], 1), padded("In B"));
    EXPECT_EQ(label(rec.shots[9]), "Page 1 of 3");
    EXPECT_EQ(rec.shots[9].current_link, "A");
    EXPECT_EQ(page_line(rec.shots[10], 1), padded("In A: INDEX"));
    EXPECT_EQ(page_line(rec.shots[11], 1), padded("In A: INDEX")) << "the beep of an empty click";
    EXPECT_FALSE(con_headless_pointer_shown()) << "the pointer is hidden after the loop";
}

TEST_F(EngineTest, ShownTextOfThirtyCharactersIsDrawnAndClickedWhole)
{
    const std::string shown = "displaying value of a symbolic";
    ASSERT_EQ(shown.size(), 30u);
    open({{"INDEX", "See ~T\"" + shown + "\"~ now\n"}, {"T", "In T\n"}}, true);
    snap();
    click(41, 5); // the blank after the link: beep
    click(40, 5); // the link's last character: followed
    snap();
    esc();
    show("INDEX");
    ASSERT_EQ(rec.shots.size(), 3u);
    const snapshot &first = rec.shots[0];
    EXPECT_EQ(page_line(first, 1), padded("See " + shown + " now"));
    EXPECT_EQ(first.current_link, shown);
    for (int column = 11; column <= 40; ++column)
        EXPECT_EQ(attr_at(first.cells, column, 5), selected_attr) << column;
    EXPECT_EQ(attr_at(first.cells, 41, 5), text_attr);
    EXPECT_EQ(page_line(rec.shots[1], 1), padded("See " + shown + " now"));
    EXPECT_EQ(page_line(rec.shots[2], 1), padded("In T"));
}

TEST_F(EngineTest, RightClickLeaves)
{
    open({{"INDEX", "~A~\n"}, {"A", "a\n"}}, true);
    fill_screen();
    screen_state before = state_now();
    right_click(40, 10);
    snap();
    EXPECT_EQ(show("INDEX"), 2u);
    EXPECT_TRUE(rec.shots.empty());
    EXPECT_TRUE(state_now() == before);
    // The zones of the last page stay until help_close: its link, then the key
    // bar's, last added first.
    std::vector<std::string> labels;
    for (const hot_zone *zone = zone_first(); zone; zone = zone->next)
        labels.push_back(zone->label);
    EXPECT_EQ(labels, (std::vector<std::string>{"A", "ESC", "PICK", "RET", "AltF1"}));
    help_close();
    EXPECT_EQ(zone_first(), nullptr);
    EXPECT_FALSE(mouse_in_use());
}

TEST_F(EngineTest, MouseStillWorksAfterNoHelpAvailable)
{
    open({{"INDEX", "~NOWHERE~ and ~A~\n" + lines(20)}, {"A", "Topic A\n"}}, true);
    enter();      // "No Help Available" empties the zone list
    click(19, 5); // the link A
    snap();
    click(10, 25); // AltF1
    snap();
    click(69, 22); // PgDn
    snap();
    esc();
    show("INDEX");
    ASSERT_EQ(rec.shots.size(), 3u);
    EXPECT_EQ(page_line(rec.shots[0], 1), padded("Topic A"));
    EXPECT_EQ(rec.shots[1].current_link, "NOWHERE");
    EXPECT_EQ(label(rec.shots[2]), "Page 2 of 2");
}

TEST_F(EngineTest, WithoutMouseNoZonesAreKept)
{
    con_headless_mouse_buttons(3);
    std::string path = (dir_ / "m.hlp").string();
    ASSERT_TRUE(write_help_file(path, {{"INDEX", "~A~\n" + lines(30)}}));
    ASSERT_EQ(help_open(path.c_str(), 2, record_beep), help_result::ok);
    EXPECT_FALSE(mouse_in_use());
    click(7, 5);
    esc();
    show("INDEX");
    EXPECT_EQ(zone_first(), nullptr);
}

// ---- Settings ----

TEST_F(EngineTest, ColoursTakeEffectAtTheNextDrawing)
{
    open({{"INDEX", "text ~A~ ~B~\n"}});
    help_set_colors(17, 17, 17, 17, 17, 17, 17, 17, 17, 17);
    const display_colors &c = help_colors();
    EXPECT_EQ(c.frame_fg, 1);
    EXPECT_EQ(c.bar_key_fg, 11);
    help_set_colors(17, 12, 17, 17, 17, 17, 17, 17, 17, 17);
    EXPECT_EQ(c.title_fg, 12);
    EXPECT_EQ(c.text_fg, 1);
    help_set_colors(2, 17, 4, 3, 15, 0, 6, 5, 10, 9);
    snap();
    esc();
    show("INDEX");
    ASSERT_EQ(rec.shots.size(), 1u);
    const auto &cells = rec.shots[0].cells;
    EXPECT_EQ(attr_at(cells, 5, 3), 0x32);
    EXPECT_EQ(attr_at(cells, 37, 3), 0x3C);
    EXPECT_EQ(attr_at(cells, 62, 4), 0x32);
    EXPECT_EQ(attr_at(cells, 7, 5), 0x34);
    EXPECT_EQ(attr_at(cells, 12, 5), 0x0F);
    EXPECT_EQ(attr_at(cells, 14, 5), 0x36);
    EXPECT_EQ(attr_at(cells, 5, 25), 0x59);
    EXPECT_EQ(attr_at(cells, 11, 25), 0x5A);
}

// ---- Opening and closing ----

TEST_F(EngineTest, OpenAndClose)
{
    std::string one = (dir_ / "one.hlp").string();
    std::string two = (dir_ / "two.hlp").string();
    ASSERT_TRUE(write_help_file(one, {{"ONE", "1\n"}}));
    ASSERT_TRUE(write_help_file(two, {{"TWO", "2\n"}}));
    EXPECT_EQ(help_hook, nullptr);
    ASSERT_EQ(help_open(one.c_str(), 0, record_beep), help_result::ok);
    EXPECT_EQ(help_hook, &help_show);
    EXPECT_NE(help_file(), nullptr);
    EXPECT_TRUE(topic_find("one").has_value());
    // Opening another file closes the first.
    ASSERT_EQ(help_open(two.c_str(), 0, record_beep), help_result::ok);
    EXPECT_FALSE(topic_find("one").has_value());
    EXPECT_TRUE(topic_find("two").has_value());
    // Closing reads no key: waiting keys are the caller's.
    con_script_text("abc");
    help_close();
    EXPECT_EQ(con_headless_pending(), 3u);
    for (int i = 0; i < 3; ++i)
        con_read_key();
    EXPECT_EQ(help_hook, nullptr);
    EXPECT_EQ(help_file(), nullptr);
    EXPECT_EQ(topic_index_head(), nullptr);
    help_close(); // harmless

    // A file that cannot be opened: closed, the beep as it was, help_hook set.
    EXPECT_EQ(help_open((dir_ / "none.hlp").c_str(), 1, record_beep), help_result::cannot_open);
    EXPECT_EQ(help_hook, &help_show);
    EXPECT_EQ(help_file(), nullptr);
    help_beep();
    EXPECT_EQ(con_headless_bell_count(), 1);
    EXPECT_TRUE(rec.shots.empty());
    help_close();

    // A path longer than help_open keeps is refused.
    EXPECT_EQ(help_open(std::string(5000, 'p').c_str(), 0, nullptr), help_result::cannot_open);
    help_close();

    // A header that cannot be read.
    std::string bad = (dir_ / "bad.hlp").string();
    std::FILE *f = std::fopen(bad.c_str(), "wb");
    std::fputs("short", f);
    std::fclose(f);
    unsigned long clock = con_headless_clock();
    EXPECT_EQ(help_open(bad.c_str(), 0, nullptr), help_result::damaged);
    EXPECT_EQ(con_headless_clock(), clock) << "opening shows nothing; its caller tells the user";
    EXPECT_EQ(topic_index_head(), nullptr);
}

TEST_F(EngineTest, OverlongTopicNameShowsTheDefault)
{
    open({{"INDEX", "index\n"}, {"_DEFAULT", "default\n"}});
    snap();
    esc();
    show((std::string(40, 'x')).c_str());
    ASSERT_EQ(rec.shots.size(), 1u);
    EXPECT_EQ(page_line(rec.shots[0], 1), padded("default"));
}

// ---- Out of memory ----

TEST_F(EngineTest, NoRoomForTheTextBuffer)
{
    open({{"INDEX", "index\n"}});
    fill_screen();
    screen_state before = state_now();
    unsigned long clock = con_headless_clock();
    alloc_fail_after(0);
    show("INDEX");
    EXPECT_EQ(con_headless_clock() - clock, 1000u);
    EXPECT_TRUE(state_now() == before);
}

TEST_F(EngineTest, HistoryNodeThatCannotBeAllocatedBeepsAndStays)
{
    open({{"INDEX", "~A~\n"}, {"A", "Topic A\n"}});
    rec.fail_after = 0;
    snap();  // the allocation after this beep fails: the push of Enter
    enter(); // beeps, stays
    snap();
    enter(); // now followed
    snap();
    esc();
    show("INDEX");
    ASSERT_EQ(rec.shots.size(), 4u);
    EXPECT_EQ(page_line(rec.shots[1], 1), padded("A"));
    EXPECT_EQ(page_line(rec.shots[2], 1), padded("A"));
    EXPECT_EQ(page_line(rec.shots[3], 1), padded("Topic A"));
}

TEST_F(EngineTest, LinkThatCannotBeAllocatedIsDrawnButNotSelectable)
{
    open({{"INDEX", "page one\n" + lines(16) + "~A~ ~B~\n"}, {"A", "a\n"}, {"B", "b\n"}});
    rec.fail_after = 0;
    snap(); // the next allocation is the first link of page 2
    pgdn();
    snap();
    esc();
    show("INDEX");
    ASSERT_EQ(rec.shots.size(), 2u);
    EXPECT_EQ(page_line(rec.shots[1], 2), padded("A B"));
    EXPECT_EQ(rec.shots[1].links, 1);
    EXPECT_EQ(rec.shots[1].current_link, "B");
    EXPECT_EQ(attr_at(rec.shots[1].cells, 7, 6), link_attr);
    EXPECT_EQ(attr_at(rec.shots[1].cells, 9, 6), selected_attr);
}

TEST_F(EngineTest, NoTablesShowsAnEmptyPage)
{
    open({{"INDEX", "~A~\n"}, {"A", "Topic A\n"}});
    rec.fail_after = 1; // the history push passes, the decoder's first table fails
    snap();
    enter();
    snap();
    alt_f1();
    snap();
    esc();
    unsigned long clock = con_headless_clock();
    show("INDEX");
    EXPECT_EQ(con_headless_clock() - clock, 1000u) << "Unable to Allocate Table Space";
    ASSERT_EQ(rec.shots.size(), 3u);
    EXPECT_EQ(label(rec.shots[1]), "Page 1 of 1");
    EXPECT_EQ(page_line(rec.shots[1], 1), padded(""));
    EXPECT_EQ(rec.shots[1].links, 0);
    EXPECT_EQ(page_line(rec.shots[2], 1), padded("A")) << "going back works";
    EXPECT_EQ(shown, help_result::no_memory) << "the display went on without";
}

// A damaged topic seen while help shows: a broken stream ends the display at
// once, a topic cut short by the end of the file is shown as far as it
// goes; either way the caller's screen comes back whole and the result says
// what happened.
TEST_F(EngineTest, DamagedTopicsAreResultsAndTheScreenComesBack)
{
    struct damage_case {
        const char *what;
        void (*damage)(std::string path);
        help_result result;
        std::size_t shots; // snapshots taken before the display ended
    };
    const damage_case cases[] = {
        // B's stream is the file's last: its end code and what follows go.
        {"cut inside B's stream",
         [](std::string path) { std::filesystem::resize_file(path, std::filesystem::file_size(path) - 4); },
         help_result::damaged, 3},
        {"B's stream broken",
         [](std::string path) {
             // B's stream becomes 'T', then code 300 while 256 is the next free one.
             std::FILE *f = std::fopen(path.c_str(), "r+b");
             uint8_t record[topic_record_size] = {};
             std::fseek(f, topic_record_size, SEEK_SET);
             EXPECT_EQ(std::fread(record, 1, sizeof record, f), sizeof record);
             const uint8_t codes[] = {0x05, 0x41, 0x2C, 0xFF, 0xF0}; // 'T', 300, end
             std::fseek(f, record[20] | record[21] << 8, SEEK_SET);
             std::fwrite(codes, 1, sizeof codes, f);
             std::fclose(f);
         },
         help_result::broken, 1},
    };
    for (const damage_case &c : cases) {
        SCOPED_TRACE(c.what);
        library_reset();
        rec = recorder();
        std::string path = (dir_ / "damaged.hlp").string();
        ASSERT_TRUE(write_help_file(path, {{"INDEX", "See ~B~.\n"}, {"B", "Topic B text\nline two of B\n"}}));
        c.damage(path);
        ASSERT_EQ(help_open(path.c_str(), 0, record_beep), help_result::ok);
        fill_screen();
        screen_state before = state_now();
        snap();
        enter(); // to B
        snap();
        alt_f1();
        snap();
        esc();
        show("INDEX");
        EXPECT_EQ(shown, c.result);
        EXPECT_EQ(rec.shots.size(), c.shots);
        EXPECT_TRUE(state_now() == before) << "the caller's screen, window, cursor and attribute";
        EXPECT_EQ(win_top(), nullptr);
        if (c.result == help_result::damaged) {
            EXPECT_EQ(page_line(rec.shots[1], 1).substr(0, 12), "Topic B text") << "shown as far as it goes";
        }
        help_close();
    }
}

TEST_F(EngineTest, ZoneWithoutMemoryEndsTheDisplayWithItsMessage)
{
    open(display_example(), true);
    fill_screen();
    screen_state before = state_now();
    rec.fail_after = 0; // the first zone of the next page
    snap();
    pgdn();
    snap(); // never reached
    esc();
    unsigned long clock = con_headless_clock();
    show("INDEX");
    EXPECT_EQ(shown, help_result::no_zone_memory);
    EXPECT_EQ(rec.shots.size(), 1u);
    EXPECT_GE(con_headless_clock() - clock, 1000u) << "Memory Allocation Error";
    EXPECT_TRUE(state_now() == before);
    EXPECT_EQ(win_top(), nullptr);
}

// '?' and F1 list the keys over the page, Esc (or q) closes the list and the
// page is as before; Ctrl-L asks the console for the whole screen anew.
TEST_F(EngineTest, KeyListOpensOverThePageAndCtrlLRepaints)
{
    open({{"INDEX", "See ~A~ here.\n"}, {"A", "a\n"}});
    int repaints = con_headless_repaint_count();
    snap();
    key('?');
    snap(); // refused inside the list: it stays open
    esc();
    snap();
    extended(0x3B); // F1
    key('q');
    snap();
    key(12); // Ctrl-L
    snap();
    esc();
    EXPECT_EQ(show("INDEX"), 0u);
    ASSERT_EQ(rec.shots.size(), 5u);
    const std::vector<uint8_t> &page = rec.shots[0].cells, &list = rec.shots[1].cells;
    std::string rows;
    for (int row = 6; row <= 20; ++row)
        rows += text_at(list, 13, row, 54) + "\n";
    for (const char *shown : {"Keys", "search for a word", "PgUp PgDn Space", "Ctrl-L", "? F1", "Esc closes"})
        EXPECT_NE(rows.find(shown), std::string::npos) << shown << "\n" << rows;
    EXPECT_EQ(rec.shots[1].current_link, "A") << "the page's selection stays";
    for (int shot : {2, 3, 4})
        EXPECT_TRUE(rec.shots[shot].cells == page) << "shot " << shot;
    EXPECT_EQ(con_headless_repaint_count(), repaints + 1);
}
