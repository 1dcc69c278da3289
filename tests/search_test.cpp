// Search and go-to in the help display, on the headless console: the search
// box, matches on later pages and in later topics, wrap-around, topics the
// display cannot show, history; the go-to box with Tab completion and the
// list of topics; the marked match and the in-memory decoder the search
// cache uses. The screen is read back whenever the display beeps: a key the
// display refuses (Ctrl-B) asks for a snapshot between two actions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/help.h"
#include "engine/page.h"
#include "engine/reader_internal.h"
#include "engine/search.h"
#include "format/alloc.h"
#include "screen/console.h"
#include "screen/input_box.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "tests/help_file_writer.h"
#include "tests/library_fixture.h"
#include "tests/scripted_keys.h"

using namespace qs;

namespace {

std::vector<std::vector<uint8_t>> shots;

void record_beep()
{
    const uint8_t *screen = con_screen_memory();
    shots.emplace_back(screen, screen + con_screen_bytes);
}

// The boxes read every key waiting, so what is typed into one goes in a
// single run.
void typed(const char *text)
{
    con_script_mouse(0, 0, 0);
    con_script_text(text);
}
void snap() { key(2); } // Ctrl-B
void search_for(const char *text)
{
    key('/');
    typed(text);
}
void go_to(const char *text)
{
    key('g');
    typed(text);
}

std::string text_at(const std::vector<uint8_t> &cells, int column, int row, int length)
{
    std::string s;
    for (int i = 0; i < length; ++i)
        s += static_cast<char>(cells[static_cast<std::size_t>(((row - 1) * 80 + column - 1 + i) * 2)]);
    return s;
}
int attr_at(const std::vector<uint8_t> &cells, int column, int row)
{
    return cells[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2 + 1)];
}
// "Page 2 of 3", and the first line of the page, cut after its last letter.
std::string label(const std::vector<uint8_t> &cells) { return text_at(cells, 62, 4, 11); }
std::string first_line(const std::vector<uint8_t> &cells)
{
    std::string line = text_at(cells, 7, 5, 66);
    return line.substr(0, line.find_last_not_of(' ') + 1);
}
std::string where(const std::vector<uint8_t> &cells) { return first_line(cells) + " / " + label(cells); }

std::string lines(const char *prefix, int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += std::string(prefix) + " line " + std::to_string(i) + "\n";
    return text;
}

// ALPHA has matches on pages 2 and 3 (two on one line), BETA has one but
// more lines than the display shows, GAMMA one in a link's shown text.
std::vector<topic_text> search_example()
{
    std::string alpha = lines("Alpha", 40);
    alpha.replace(alpha.find("Alpha line 20\n"), 14, "Alpha line 20 has a Needle\n");
    alpha.replace(alpha.find("Alpha line 35\n"), 14, "needle and NEEDLE\n");
    return {{"INDEX", "Index: see ~ALPHA\"the Alpha topic\"~.\nIndex line 2\n"},
            {"ALPHA", alpha},
            {"BETA", "Beta with a needle\n" + lines("Beta", 150)},
            {"GAMMA", "Gamma line 1\nGamma has ~ALPHA\"a needle link\"~\n"}};
}

class SearchTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        shots.clear();
    }

    void open(const std::vector<topic_text> &topics)
    {
        std::string path = (dir_ / "test.hlp").string();
        ASSERT_TRUE(write_help_file(path, topics));
        ASSERT_EQ(help_open(path.c_str(), 0, record_beep), help_result::ok);
    }

    // Runs the display on topic until the script's Esc; the places the
    // snapshots show.
    std::vector<std::string> show(const char *topic)
    {
        key(27);
        EXPECT_EQ(help_show(topic), help_result::ok);
        EXPECT_EQ(con_headless_pending(), 0u);
        std::vector<std::string> places;
        for (const auto &cells : shots)
            places.push_back(where(cells));
        return places;
    }
};

} // namespace

// ---- Search ----

TEST_F(SearchTest, MatchesOnLaterPagesAndTopicsWrapAroundAndFillTheHistory)
{
    open(search_example());
    search_for("needle\r");
    snap(); // ALPHA page 2: the first match after the top of INDEX
    key('n');
    snap();         // ALPHA page 3
    extended(0x3D); // F3: the second match on the same line
    snap();
    key('n');
    snap(); // GAMMA: BETA has more pages than the display shows
    key('n');
    snap(); // around: ALPHA page 2
    key('N');
    snap();         // back to GAMMA
    extended(0x56); // Shift-F3
    snap();         // ALPHA line 35, the second match
    extended(0x56);
    snap(); // ALPHA line 35, the first match
    extended(0x56);
    snap(); // ALPHA page 2
    for (int i = 0; i < 6; ++i) {
        if (i % 2 == 0)
            extended(0x68); // Alt-F1, and Backspace: either goes back
        else
            key(input_backspace);
        snap();
    }
    std::vector<std::string> expected = {
        "Alpha line 17 / Page 2 of 3",
        "Alpha line 33 / Page 3 of 3",
        "Alpha line 33 / Page 3 of 3",
        "Gamma line 1 / Page 1 of 1",
        "Alpha line 17 / Page 2 of 3",
        "Gamma line 1 / Page 1 of 1",
        "Alpha line 33 / Page 3 of 3",
        "Alpha line 33 / Page 3 of 3",
        "Alpha line 17 / Page 2 of 3",
        // Back through every topic search left, each on its first page, to
        // where the search started; then the bottom of the history beeps.
        "Gamma line 1 / Page 1 of 1",
        "Alpha line 1 / Page 1 of 3",
        "Gamma line 1 / Page 1 of 1",
        "Alpha line 1 / Page 1 of 3",
        "Index: see the Alpha topic. / Page 1 of 1",
        "Index: see the Alpha topic. / Page 1 of 1",
        "Index: see the Alpha topic. / Page 1 of 1",
    };
    EXPECT_EQ(show("INDEX"), expected);
}

TEST_F(SearchTest, WhatMatchesAndWhereASearchStarts)
{
    struct search_case {
        const char *what;
        const char *start; // topic shown
        int pages_down;    // PgDn before the search
        const char *typed; // into the search box
        int enter_key;     // '/' or Ctrl-F
        const char *shown; // where the display stands afterwards
        bool not_found;    // "Not Found" was shown (one second)
    };
    const char *index_page = "Index: see the Alpha topic. / Page 1 of 1";
    const search_case cases[] = {
        {"case is ignored", "INDEX", 0, "NEEDLE\r", '/', "Alpha line 17 / Page 2 of 3", false},
        {"Ctrl-F opens the box too", "INDEX", 0, "gamma has\r", input_ctrl_f, "Gamma line 1 / Page 1 of 1", false},
        {"a link's shown text matches", "ALPHA", 0, "a needle link\r", '/', "Gamma line 1 / Page 1 of 1", false},
        {"a link's shown text on the page", "INDEX", 0, "the alpha TOPIC\r", '/', index_page, false},
        {"its markup does not", "INDEX", 0, "alpha\"\r", '/', index_page, true},
        {"from the top of the page on screen", "ALPHA", 2, "needle\r", '/', "Alpha line 33 / Page 3 of 3", false},
        {"matches above it come after the wrap", "ALPHA", 2, "line 2\r", '/', index_page, false},
        {"Backspace edits what was typed", "INDEX", 0, "gamx\bma\r", '/', "Gamma line 1 / Page 1 of 1", false},
        {"only in a topic too long to show", "INDEX", 0, "beta line\r", '/', index_page, true},
        {"Esc in the box searches nothing", "INDEX", 0, "needle\x1b", '/', index_page, false},
        {"nothing typed searches nothing", "INDEX", 0, "\r", '/', index_page, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        library_reset();
        shots.clear();
        open(search_example());
        for (int i = 0; i < c.pages_down; ++i)
            extended(0x51);
        key(c.enter_key);
        typed(c.typed);
        snap();
        unsigned long clock = con_headless_clock();
        std::vector<std::string> places = show(c.start);
        ASSERT_EQ(places.size(), 1u);
        EXPECT_EQ(places[0], c.shown);
        EXPECT_EQ(con_headless_clock() - clock, c.not_found ? 1000u : 0u);
    }
}

TEST_F(SearchTest, TopicsWithABrokenStreamArePassedOver)
{
    // BROKEN's stream spells "needle", then a code no entry has: showing it
    // would end the program.
    std::string path = (dir_ / "test.hlp").string();
    ASSERT_TRUE(write_help_file(path, {{"INDEX", "Index\n"}, {"BROKEN", "placeholder text"}, {"LAST", "a needle\n"}}));
    std::FILE *file = std::fopen(path.c_str(), "r+b");
    uint8_t record[24];
    std::fseek(file, 24, SEEK_SET);
    ASSERT_EQ(std::fread(record, 1, sizeof record, file), sizeof record);
    long offset = record[20] | record[21] << 8 | record[22] << 16 | record[23] << 24;
    const uint8_t broken[] = {0x06, 0xE0, 0x65, 0x06, 0x50, 0x64, 0x06, 0xC0, 0x65, 0xFA, 0x0F, 0xFF, 0x00};
    std::fseek(file, offset, SEEK_SET);
    std::fwrite(broken, 1, sizeof broken, file);
    std::fclose(file);
    ASSERT_EQ(help_open(path.c_str(), 0, record_beep), help_result::ok);
    search_for("needle\r");
    snap();
    search_for("\r");
    key('N');
    snap();
    std::vector<std::string> places = show("INDEX");
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0], "a needle / Page 1 of 1");
    EXPECT_EQ(places[1], "a needle / Page 1 of 1") << "around, past BROKEN, to the same match";
}

// The cache reads a large help file a window at a time: a match in its last
// topic, far past the first window, is found, and so is one in a topic that
// begins just before a window's end.
TEST_F(SearchTest, MatchesFarIntoALargeFileAreFound)
{
    std::vector<topic_text> topics = {{"INDEX", "Index\n"}};
    uint32_t seed = 7;
    for (int t = 0; t < 900; ++t) {
        std::string name = "Topic " + std::to_string(t);
        std::string text = name + "\n";
        for (int line = 1; line < 128; ++line) { // eight pages of letters hard to compress
            for (int c = 0; c < 60; ++c)
                text.push_back(static_cast<char>('a' + ((seed = seed * 1103515245u + 12345u) >> 16) % 26));
            text.push_back('\n');
        }
        topics.push_back({"T" + std::to_string(t), text + name + " last page\n"});
    }
    topics.back().text += "the needle\n";
    open(topics);
    ASSERT_GT(std::filesystem::file_size(dir_ / "test.hlp"), 5u * 1024 * 1024);
    search_for("needle\r");
    snap();
    key('n'); // the only match: around to itself
    snap();
    EXPECT_EQ(show("INDEX"),
              (std::vector<std::string>{"Topic 899 last page / Page 9 of 9", "Topic 899 last page / Page 9 of 9"}));
}

TEST_F(SearchTest, NextWithoutASearchBeepsAndNotFoundKeepsThePage)
{
    open(search_example());
    key('n'); // no search yet: refused
    search_for("nowhere at all\r");
    key('N'); // the same text again, backwards: not found either
    extended(0x3D);
    snap();
    unsigned long clock = con_headless_clock();
    std::vector<std::string> places = show("GAMMA");
    EXPECT_EQ(con_headless_clock() - clock, 3000u) << "three Not Found boxes";
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0], "Gamma line 1 / Page 1 of 1");
    EXPECT_EQ(places[1], "Gamma line 1 / Page 1 of 1");
    EXPECT_EQ(attr_at(shots[1], 18, 6), 0x5E) << "the page's text window came back: the link is still selected";
}

TEST_F(SearchTest, TheSearchBoxTakesPastedTextAndRefusesWhatDoesNotFit)
{
    open(search_example());
    key('/');
    typed("\t");                                             // no completion in the search box
    typed(std::string(input_box_room_max + 1, 'x').c_str()); // the last one does not fit
    typed("\x1b");
    snap();
    show("INDEX");
    ASSERT_EQ(shots.size(), 3u);
    // The box, centred on row 10: the prompt, then the field.
    EXPECT_EQ(text_at(shots[0], 14, 11, 12), "Search for: ");
    EXPECT_EQ(attr_at(shots[0], 14, 11), 0x4E);
    EXPECT_EQ(text_at(shots[1], 26, 11, input_box_room_max + 1), std::string(input_box_room_max, 'x') + " ");
    EXPECT_EQ(where(shots[2]), "Index: see the Alpha topic. / Page 1 of 1");
    EXPECT_EQ(text_at(shots[2], 14, 11, 12), std::string(12, ' ')) << "the box is gone";
}

TEST_F(SearchTest, ClicksWorkOnThePageAgainAfterEachBox)
{
    std::string path = (dir_ / "test.hlp").string();
    ASSERT_TRUE(write_help_file(path, search_example()));
    con_headless_mouse_buttons(3);
    ASSERT_EQ(help_open(path.c_str(), 1, record_beep), help_result::ok);
    auto click_link = [] { // "the Alpha topic" on INDEX's first line
        con_script_mouse(1, (20 - 1) * 8, (5 - 1) * 8);
        con_script_mouse(0, (20 - 1) * 8, (5 - 1) * 8);
    };
    key('/');
    typed("\x1b");
    click_link();
    snap();
    extended(0x68);
    go_to("\x1b");
    click_link();
    snap();
    extended(0x68);
    search_for("nowhere\r"); // Not Found: a message box
    click_link();
    snap();
    std::vector<std::string> places = show("INDEX");
    ASSERT_EQ(places.size(), 3u);
    for (const auto &place : places)
        EXPECT_EQ(place, "Alpha line 1 / Page 1 of 3");
}

TEST_F(SearchTest, CacheIsReleasedAtCloseAndBuiltAgainForTheNextFile)
{
    open(search_example());
    search_set_text("gamma has");
    search_place found;
    ASSERT_EQ(search_find(0, 0, 0, true, &found), search_outcome::found);
    EXPECT_EQ(found.line, 1);
    EXPECT_EQ(found.column, 0);
    help_close();
    EXPECT_EQ(search_text_length(), 0);
    open({{"INDEX", "one\ntwo gamma has\n"}});
    search_set_text("GAMMA HAS");
    ASSERT_EQ(search_find(0, 0, 0, true, &found), search_outcome::found);
    EXPECT_EQ(found.line, 1);
    EXPECT_EQ(found.column, 4);
    // Out of memory while building the cache: a result (the display tells
    // the user), and tried again later.
    help_close();
    open({{"INDEX", "one\n"}});
    search_set_text("one");
    alloc_fail_after(0);
    unsigned long clock = con_headless_clock();
    EXPECT_EQ(search_find(0, 0, 0, true, &found), search_outcome::no_memory);
    EXPECT_EQ(con_headless_clock() - clock, 0u);
    EXPECT_EQ(search_find(0, 0, 0, true, &found), search_outcome::found);
}

// ---- Go to a topic by name ----

std::vector<topic_text> names_example()
{
    return {{"INDEX", "The index\n"},     {"EDIT", "Edit topic\n"},   {"EDITING", "Editing topic\n"},
            {"EDITOR", "Editor topic\n"}, {"FILES", "Files topic\n"}, {"_DEFAULT", "Default topic\n"}};
}

TEST_F(SearchTest, GoToANameCompletesAndShows)
{
    struct goto_case {
        const char *what;
        const char *typed;
        const char *shown;
        int beeps; // in the box
    };
    const goto_case cases[] = {
        {"a name in any case", "files\r", "Files topic / Page 1 of 1", 0},
        {"a name that begins others", "Edit\r", "Edit topic / Page 1 of 1", 0},
        {"Tab, then the rest", "edi\tor\r", "Editor topic / Page 1 of 1", 0},
        {"Tab to the only name", "fi\t\r", "Files topic / Page 1 of 1", 0},
        {"Tab with nothing to add", "edit\t\r", "Edit topic / Page 1 of 1", 1},
        {"Tab when no name begins so", "zz\t\r", "Default topic / Page 1 of 1", 1},
        {"a name no topic has", "nothing\r", "Default topic / Page 1 of 1", 0},
        {"Esc", "files\x1b", "The index / Page 1 of 1", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        library_reset();
        shots.clear();
        open(names_example());
        go_to(c.typed);
        snap();
        std::vector<std::string> places = show("INDEX");
        ASSERT_EQ(places.size(), static_cast<std::size_t>(c.beeps + 1));
        EXPECT_EQ(places.back(), c.shown);
    }
}

TEST_F(SearchTest, GoToListsTheNamesThatBeginSoAndAltF1ComesBack)
{
    open(names_example());
    go_to("ed\r");
    snap(); // the list: EDIT, EDITING, EDITOR, the first selected
    extended(0x50);
    key(13); // EDITING
    snap();
    extended(0x68);
    snap(); // the list again
    extended(0x68);
    snap(); // where g was pressed
    std::vector<std::string> places = show("FILES");
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0], "EDIT / Page 1 of 1");
    EXPECT_EQ(text_at(shots[0], 7, 6, 8), "EDITING ");
    EXPECT_EQ(text_at(shots[0], 7, 7, 8), "EDITOR  ");
    EXPECT_EQ(attr_at(shots[0], 7, 5), 0x5E) << "each name is a link";
    EXPECT_EQ(attr_at(shots[0], 7, 6), 0x70);
    EXPECT_EQ(places[1], "Editing topic / Page 1 of 1");
    EXPECT_EQ(places[2], "EDIT / Page 1 of 1");
    EXPECT_EQ(places[3], "Files topic / Page 1 of 1");
}

TEST_F(SearchTest, GoToListHoldsAtMost144NamesAndSaysHowManyMore)
{
    std::vector<topic_text> topics;
    for (int i = 0; i < 200; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "T%03d", i);
        topics.push_back({name, std::string("Topic ") + name + "\n"});
    }
    topics.push_back({"INDEX", "Index\n"});
    open(topics);
    go_to("t\r");
    snap();
    for (int i = 0; i < 8; ++i)
        extended(0x51);
    snap();
    go_to("\r"); // nothing typed: every name
    snap();
    go_to("t19\r");
    snap();
    std::vector<std::string> places = show("INDEX");
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0], "57 more topics: press g and type more of the name. / Page 1 of 9");
    EXPECT_EQ(text_at(shots[0], 7, 6, 5), "T000 ");
    EXPECT_EQ(places[1], "T127 / Page 9 of 9");
    EXPECT_EQ(text_at(shots[1], 7, 20, 5), "T142 ");
    EXPECT_EQ(text_at(shots[1], 7, 21, 5), "     ");
    EXPECT_EQ(places[2], "58 more topics: press g and type more of the name. / Page 1 of 9");
    EXPECT_EQ(text_at(shots[2], 7, 6, 6), "INDEX ");
    EXPECT_EQ(places[3], "T190 / Page 1 of 1");
    EXPECT_EQ(text_at(shots[3], 7, 14, 5), "T199 ");
}

// ---- The marked match and the decoder beneath the cache ----

TEST_F(SearchTest, MarkedTextFollowsLinesThatWrapAndComesBackUnmarked)
{
    open({{"INDEX", "short ~LINK~\n" + std::string(70, 'w') + "\nlast\n"}});
    uint8_t text[markup_text_buffer] = {};
    std::string body = "short ~LINK~\n" + std::string(70, 'w') + "\nlast\n";
    std::memcpy(text, body.data(), body.size());
    ASSERT_TRUE(help_load_text(text));
    help_draw_page(text, 0);
    std::vector<uint8_t> before(con_screen_memory(), con_screen_memory() + con_screen_bytes);
    help_mark_text(1, 64, 4); // the second line's columns 65 to 68 run onto the next row
    std::vector<uint8_t> marked(con_screen_memory(), con_screen_memory() + con_screen_bytes);
    for (int column : {71, 72})
        EXPECT_EQ(attr_at(marked, column, 6), 0x30);
    for (int column : {7, 8})
        EXPECT_EQ(attr_at(marked, column, 7), 0x30);
    EXPECT_EQ(attr_at(marked, 9, 7), attr_at(before, 9, 7));
    help_mark_text(2, 0, 4); // "last", below the wrapped row; the earlier mark goes
    marked.assign(con_screen_memory(), con_screen_memory() + con_screen_bytes);
    EXPECT_EQ(attr_at(marked, 71, 6), attr_at(before, 71, 6));
    EXPECT_EQ(text_at(marked, 7, 8, 4), "last");
    EXPECT_EQ(attr_at(marked, 10, 8), 0x30);
    help_mark_clear();
    EXPECT_TRUE(std::memcmp(con_screen_memory(), before.data(), before.size()) == 0);
    help_mark_clear(); // nothing marked: nothing changes
    EXPECT_TRUE(std::memcmp(con_screen_memory(), before.data(), before.size()) == 0);
}

TEST_F(SearchTest, InMemoryDecoderAgreesWithTheFileDecoder)
{
    // 97, 256, 257, ...: code 256 + k spells k + 2 copies of 'a'.
    std::vector<int> growing = {'a'};
    for (int code = 256; code <= 256 + 999; ++code)
        growing.push_back(code);
    std::vector<std::vector<int>> streams = {
        {'a', 'b', 256, 258, 4095},
        {'a', 256, 257, 'b', 259, 260, 4095},
        {4095},
        {'a', 'b', 258, 4095},
        {300, 'a', 4095},
        {256, 4095},
        {'a', 0, 'b', 256, 4095},
        growing,
        {'x', 'y', 256}, // no end code: the file's end
    };
    // The longest string the file decoder's stack holds, and one more.
    std::vector<int> fitting(growing.begin(), growing.end() - 1);
    streams.push_back(fitting);
    // Text through the compiler's encoder, long enough to fill its table.
    std::string prose;
    for (int i = 0; prose.size() < 30000; ++i)
        prose += "word" + std::to_string(i * 7919 % 1000) + (i % 11 ? " " : "\n");
    std::vector<uint8_t> encoded(lzw_stream_room(prose.size()));
    lzw_encoder *encoder = lzw_encoder_create();
    ASSERT_NE(encoder, nullptr);
    std::size_t encoded_size = lzw_encode_topic(encoder, reinterpret_cast<const unsigned char *>(prose.data()),
                                                prose.size(), encoded.data(), encoded.size());
    lzw_encoder_destroy(encoder);
    std::vector<std::vector<uint8_t>> files;
    for (const auto &codes : streams) {
        std::vector<uint8_t> bytes;
        uint32_t bits = 0;
        int count = 0;
        for (int code : codes) {
            bits = bits << 12 | static_cast<uint32_t>(code);
            for (count += 12; count >= 8; count -= 8)
                bytes.push_back(static_cast<uint8_t>(bits >> (count - 8)));
        }
        if (count)
            bytes.push_back(static_cast<uint8_t>(bits << (8 - count)));
        files.push_back(bytes);
    }
    files.emplace_back(encoded.begin(), encoded.begin() + static_cast<long>(encoded_size));
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("stream " + std::to_string(i));
        std::string path = (dir_ / "stream.bin").string();
        std::FILE *file = std::fopen(path.c_str(), "w+b");
        std::fwrite(files[i].data(), 1, files[i].size(), file);
        std::fseek(file, 0, SEEK_SET);
        std::vector<uint8_t> from_file(600000), from_memory(600000);
        std::size_t file_length = 0, memory_length = 0;
        help_result expected = lzw_expand_stream(file, from_file.data(), from_file.size(), &file_length);
        std::fclose(file);
        lzw_memory_result got =
            lzw_expand_memory(files[i].data(), files[i].size(), from_memory.data(), from_memory.size(), &memory_length);
        ASSERT_EQ(got == lzw_memory_result::broken, expected == help_result::broken);
        if (expected == help_result::ok) {
            EXPECT_EQ(memory_length, file_length);
            EXPECT_TRUE(
                std::equal(from_file.begin(), from_file.begin() + static_cast<long>(file_length), from_memory.begin()));
            // Too little room: said so, and nothing is written past it.
            if (file_length > 1) {
                std::vector<uint8_t> small(file_length - 1 + 32, 0xEE);
                EXPECT_EQ(
                    lzw_expand_memory(files[i].data(), files[i].size(), small.data(), file_length - 1, &memory_length),
                    lzw_memory_result::too_long);
                for (std::size_t k = file_length - 1; k < small.size(); ++k)
                    EXPECT_EQ(small[k], 0xEE);
            }
        }
    }
}
