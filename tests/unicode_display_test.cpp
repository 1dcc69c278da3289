// Unicode help files on the screen: the glyph plane beside screen memory and
// the windows that save it, the terminal writer's wide and marked
// characters, the search form and search in a Unicode file, and the input
// box that edits by characters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/display.h"
#include "engine/help.h"
#include "engine/page.h"
#include "engine/reader.h"
#include "engine/search.h"
#include "format/unicode_fold.h"
#include "screen/console.h"
#include "screen/input_box.h"
#include "screen/keys.h"
#include "screen/term_caps.h"
#include "screen/term_writer.h"
#include "screen/window.h"
#include "tests/help_file_writer.h"
#include "tests/library_fixture.h"

using namespace qs;

namespace {

class UnicodeDisplayTest : public LibraryTest {};

const con_glyph &glyph_at(int column, int row) { return con_glyph_plane()[(row - 1) * con_columns + column - 1]; }

TEST_F(UnicodeDisplayTest, WideCharactersWrapWholeAndWindowsSaveTheirGlyphs)
{
    con_window(1, 1, 10, 3);
    con_goto(9, 1);
    con_put_char(U'\u6771', nullptr, 0); // fits: columns 9 and 10
    con_put_char(U'\u4EAC', nullptr, 0); // at column 1 of row 2
    EXPECT_EQ(glyph_at(9, 1).base, U'\u6771');
    EXPECT_EQ(glyph_at(10, 1).base, con_right_half);
    EXPECT_EQ(glyph_at(1, 2).base, U'\u4EAC');
    con_goto(10, 2);
    con_put_char(U'\u5B57', nullptr, 0); // would be cut: a blank, then the next row
    EXPECT_EQ(glyph_at(10, 2).base, con_wrap_pad);
    EXPECT_EQ(con_screen_memory()[2 * (con_columns + 9)], ' ');
    EXPECT_EQ(glyph_at(1, 3).base, U'\u5B57');
    const char32_t marks[] = {0x301, 0x323, 0x300};
    con_goto(4, 3);
    con_put_char('e', marks, 3); // a third mark is dropped
    EXPECT_EQ(glyph_at(4, 3).marks[0], 0x301u);
    EXPECT_EQ(glyph_at(4, 3).marks[1], 0x323u);
    EXPECT_EQ(con_screen_memory()[2 * (2 * con_columns + 3)], 'e'); // its stand-in byte

    // A window over them keeps their glyphs and gives them back; a byte
    // written over a glyph clears it.
    con_window(1, 1, con_columns, con_rows);
    win_open(3, 1, 20, 5, 15, 1, 1);
    EXPECT_EQ(glyph_at(9, 1).base, 0u);
    win_close();
    EXPECT_EQ(glyph_at(9, 1).base, U'\u6771');
    EXPECT_EQ(glyph_at(10, 1).base, con_right_half);
    EXPECT_EQ(glyph_at(4, 3).marks[1], 0x323u);
    con_goto(9, 1);
    con_put_glyph('x');
    EXPECT_EQ(glyph_at(9, 1).base, 0u);
}

// The bytes a terminal of 80 x 25 is sent for row 1 holding cells written
// by fill (after a first draw of a blank screen).
std::string row_bytes(bool utf8, void (*fill)())
{
    term_caps caps;
    caps.utf8 = utf8;
    term_writer_start(caps);
    std::string out;
    con_start_headless();
    term_writer_draw(con_screen_memory(), con_glyph_plane(), 1, 1, 0x2000, 80, 25, out);
    fill();
    out.clear();
    term_writer_draw(con_screen_memory(), con_glyph_plane(), 1, 1, 0x2000, 80, 25, out);
    // Colours do not matter here.
    std::string plain;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
            std::size_t end = out.find_first_of("mHl", i + 2);
            if (out[end] == 'H')
                plain += "<" + out.substr(i + 2, end - i - 2) + ">";
            i = end;
            continue;
        }
        plain += out[i];
    }
    return plain;
}

TEST_F(UnicodeDisplayTest, WriterDrawsCharactersWholeAndMovesTheCursorAfterThem)
{
    auto fill = [] {
        const char32_t acute[] = {0x301};
        con_goto(1, 1);
        con_put_char(U'\u0416', nullptr, 0); // Ж: narrow, no move after it
        con_put_glyph('a');
        con_put_char(U'\u6771', nullptr, 0); // wide: a move after it
        con_put_glyph('b');
        con_put_char('e', acute, 1); // marked: a move after it
        con_put_glyph('c');
    };
    EXPECT_EQ(row_bytes(true, fill), "<>\u0416a\u6771<1;5>be\u0301<1;7>c");
    // Without UTF-8: a '?' for each column.
    EXPECT_EQ(row_bytes(false, fill),
              "<>?a?"
              "?<1;5>b?<1;7>c");

    // Half of a wide character covered (its right half overwritten), or
    // shaded apart from its other half: blanks.
    auto covered = [] {
        con_set_attr(0x1F);
        con_goto(1, 1);
        con_put_char(U'\u6771', nullptr, 0);
        con_put_char(U'\u4EAC', nullptr, 0);
        con_goto(2, 1);
        con_put_glyph('x');                 // over the right half of the first
        con_screen_memory()[2 * 3 + 1] = 7; // the shadow on the right half of the second
    };
    EXPECT_EQ(row_bytes(true, covered), "<> x  ");
}

TEST_F(UnicodeDisplayTest, SearchFormFoldsCaseAndCanonicalEquivalence)
{
    auto form = [](const std::string &text) {
        char out[256];
        char *end = unicode_search_form(text.data(), text.data() + text.size(), out);
        return std::string(out, end);
    };
    struct equal_case {
        const char *a, *b;
        bool equal;
    } cases[] = {
        {"\u041C\u042F\u0413\u041A\u0418\u0425", "\u043C\u044F\u0433\u043A\u0438\u0445", true}, // МЯГКИХ, мягких
        {"\u03A3\u039F\u03A6\u0399\u0391", "\u03C3\u03BF\u03C6\u03B9\u03B1", true},             // Greek
        {"\u03C2", "\u03C3", true},                                         // final sigma folds to sigma
        {"Za\u017B\u00D3\u0141\u0106", "za\u017C\u00F3\u0142\u0107", true}, // Polish
        {"caf\u00E9", "cafe\u0301", true},                                  // é and e + acute
        {"CAF\u00C9", "cafe\u0301", true},
        {"a\u0323\u0301", "a\u0301\u0323", true}, // marks in canonical order
        {"\u1EA5", "a\u0302\u0301", true},        // ấ decomposed fully
        {"\u0130", "i", false},                   // Turkish dotted I: no language rules
        {"\u0131", "i", false},                   // dotless i
        {"\u6771\u4EAC", "\u6771\u4EAC", true},
        {"Stra\u00DFe", "strasse", false}, // simple folding only
    };
    for (const auto &c : cases)
        EXPECT_EQ(form(c.a) == form(c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(form("ABC xyz"), "abc xyz");
    EXPECT_EQ(form("\xff\xfe"), "\xff\xfe"); // not UTF-8: as it is
}

TEST_F(UnicodeDisplayTest, SearchInAUnicodeFileFindsWholeCharactersByColumns)
{
    std::string path = (dir_ / "uni.hlp").string();
    ASSERT_TRUE(write_help_file(path,
                                {{"INDEX",
                                  "\u6771\u4EAC: \u041C\u044F\u0433\u043A\u0438\u0445 cafe\u0301 cafe\n"
                                  "See ~LINK\"\u0416\u0416\u0416\"~ here \u00E9t\u00E9\n"},
                                 {"LINK", "x\n"}},
                                text_kind::unicode));
    ASSERT_EQ(help_open(path.c_str(), 0, nullptr), help_result::ok);
    struct find_case {
        const char *typed;
        int line, column, columns; // line -1: not found
    } cases[] = {
        {"\u041C\u042F\u0413\u041A\u0418\u0425", 0, 6, 6}, // after two wide characters, a colon and a space
        {"CAF\u00C9", 0, 13, 4},                           // the decomposed one
        {"cafe", 0, 18, 4},                                // never ending between e and its mark ...
        {"\u0301 cafe", -1, 0, 0},                         // ... nor beginning there
        {"caf", 0, 13, 3},
        {"\u0416\u0416 here", 1, 5, 7}, // a link as its shown text
        {"\u00C9T\u00C9", 1, 13, 3},
        {"LINK", -1, 0, 0}, // its markup does not match
    };
    for (const auto &c : cases) {
        search_set_text(c.typed);
        search_place found{};
        search_outcome outcome = search_find(0, 0, 0, true, &found);
        if (c.line < 0) {
            EXPECT_EQ(outcome, search_outcome::not_found) << c.typed;
            continue;
        }
        ASSERT_EQ(outcome, search_outcome::found) << c.typed;
        EXPECT_EQ(found.line, c.line) << c.typed;
        EXPECT_EQ(found.column, c.column) << c.typed;
        EXPECT_EQ(found.columns, c.columns) << c.typed;
    }
    help_close();
}

// A wide character that would be cut by the text window's side goes on in
// the next row; a search match after it is marked where it stands.
TEST_F(UnicodeDisplayTest, MarkStandsWhereTheColumnsAreAfterAWrappedWideCharacter)
{
    std::string path = (dir_ / "wrap.hlp").string();
    ASSERT_TRUE(write_help_file(path, {{"INDEX", std::string(65, 'a') + "\u6771X\n"}}, text_kind::unicode));
    ASSERT_EQ(help_open(path.c_str(), 0, nullptr), help_result::ok);
    auto *text = static_cast<uint8_t *>(std::calloc(help_text_size(), 1));
    ASSERT_EQ(help_load_topic(text, topic_index_head()->offset), help_result::ok);
    ASSERT_TRUE(help_load_text(text));
    help_draw_page(text, 0);
    const int left = display_text_window.left, top = display_text_window.top;
    const int first_row = top + 1; // below the page label
    EXPECT_EQ(glyph_at(left + 65, first_row).base, con_wrap_pad);
    EXPECT_EQ(glyph_at(left, first_row + 1).base, U'\u6771');
    help_mark_text(0, 67, 1); // X: drawn column 67 (the wide character takes 65 and 66)
    auto attribute = [](int column, int row) {
        return con_screen_memory()[2 * ((row - 1) * con_columns + column - 1) + 1];
    };
    EXPECT_NE(attribute(left + 2, first_row + 1), attribute(left + 3, first_row + 1));
    EXPECT_EQ(con_screen_memory()[2 * (first_row * con_columns + left + 1)], 'X');
    uint8_t marked = attribute(left + 2, first_row + 1);
    help_mark_clear();
    EXPECT_NE(attribute(left + 2, first_row + 1), marked);
    std::free(text);
    help_close();
}

TEST_F(UnicodeDisplayTest, InputBoxOfCharactersEditsByCharacters)
{
    char text[input_box_text_max + 1];
    input_box_request request = {"Search for:", text, 6, nullptr, nullptr};
    request.characters = true;
    request.bytes = input_box_text_max;
    // Ж, a wide character, e with a combining acute (a cp437 key, 0x82 é,
    // comes as its character), Backspace takes e and its mark together;
    // a character beyond the field's 6 columns is refused.
    con_script_char(U'\u0416');
    con_script_char(U'\u6771');
    con_script_key('e');
    con_script_char(0x301);
    con_script_key(input_backspace);
    con_script_key(0x82);
    con_script_key('z');
    con_script_char(U'\u4EAC'); // 7 columns: refused
    con_script_key(input_enter);
    EXPECT_TRUE(input_box(&request));
    EXPECT_STREQ(text, "\u0416\u6771\u00E9z");
    EXPECT_FALSE(con_wants_chars()); // the box asked only while it was open

    // A zero-width character with nothing before it is refused; so is one
    // that would pass the bytes allowed.
    request.bytes = 3;
    con_script_char(0x301);
    con_script_char(U'\u0416');
    con_script_char(U'\u0416'); // 4 bytes: refused
    con_script_key(input_enter);
    EXPECT_TRUE(input_box(&request));
    EXPECT_STREQ(text, "\u0416");
}

} // namespace
