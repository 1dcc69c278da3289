// Guest mode: the writer over a host's own cells (host cells and screen
// memory in, bytes out), the code page 437 stand-ins of host cells, and
// qs_show_over on the headless console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillscope.h"
#include "screen/console.h"
#include "screen/guest.h"
#include "screen/placement.h"
#include "screen/term_caps.h"
#include "screen/term_writer.h"
#include "tests/help_file_writer.h"
#include "tests/library_fixture.h"

using namespace qs;

namespace {

constexpr int hidden_cursor = 0x2000;

term_host_cell host_char(uint32_t code_point, uint8_t width = 1)
{
    term_host_cell cell;
    cell.code_point = code_point;
    cell.width = width;
    return cell;
}

// A host screen of width x height blanks in the default colours, and screen
// memory as the guest backend loads it.
class GuestWriter : public ::testing::Test {
protected:
    int width = 80, height = 25;
    std::vector<term_host_cell> host;
    uint8_t screen[con_screen_bytes];

    void SetUp() override { host.assign(static_cast<std::size_t>(width) * height, host_char(' ')); }
    term_host_cell &at(int column, int row) { return host[(row - 1) * width + column - 1]; }
    void put_text(int column, int row, const std::u32string &text)
    {
        for (char32_t c : text)
            at(column++, row) = host_char(c);
    }
    void put_wide(int column, int row, uint32_t code_point)
    {
        at(column, row) = host_char(code_point, 2);
        at(column + 1, row) = host_char(' ', 0);
    }
    // Takes the host's cells as what the terminal shows: nothing is cleared,
    // no cell is sent, only the cursor's state.
    void start(bool utf8 = true)
    {
        for (term_host_cell &cell : host)
            guest_stand_in(&cell);
        term_caps caps;
        caps.utf8 = utf8;
        caps.colors = 16;
        term_writer_start(caps);
        term_writer_host(host.data(), width, height);
        guest_set_host(host.data(), width, height, 0, 0, 0);
        guest_load_screen(screen);
        ASSERT_EQ(draw(), "\x1b[?25l");
    }
    uint8_t *cell(int column, int row) { return screen + 2 * ((row - 1) * con_columns + column - 1); }
    void put(int column, int row, uint8_t character, uint8_t attribute)
    {
        cell(column, row)[0] = character;
        cell(column, row)[1] = attribute;
    }
    std::string draw()
    {
        std::string out;
        term_writer_draw(screen, 1, 1, hidden_cursor, width, height, out);
        return out;
    }
};

TEST_F(GuestWriter, HostGlyphsReturnInTheHostsOwnColours)
{
    put_text(10, 5, U"a\u20acb");
    at(11, 5).foreground_kind = term_color_rgb;
    at(11, 5).foreground = 0x010203;
    at(11, 5).background_kind = term_color_256;
    at(11, 5).background = 17;
    at(11, 5).attributes = term_bold | term_underline;
    start();
    EXPECT_EQ(cell(11, 5)[0], '?') << "a character code page 437 lacks stands in as '?'";
    std::vector<uint8_t> saved(cell(10, 5), cell(10, 5) + 6);
    put(10, 5, 'X', 0x1F);
    put(11, 5, 'Y', 0x1F);
    put(12, 5, 'Z', 0x1F);
    EXPECT_EQ(draw(), "\x1b[5;10H\x1b[0;97;44mXYZ");
    std::copy(saved.begin(), saved.end(), cell(10, 5));
    EXPECT_EQ(draw(), "\x1b[5;10H\x1b[0ma\x1b[1;4;38;2;1;2;3;48;5;17m\u20ac\x1b[0mb");
}

// The shadow keeps a cell's character and makes it light grey on black: the
// host's own glyph stays, in those colours.
TEST_F(GuestWriter, ShadowShowsTheHostsGlyphInLightGreyOnBlack)
{
    put_text(3, 2, U"\u0152\u20ac");
    for (int column = 3; column <= 4; ++column) {
        at(column, 2).foreground_kind = term_color_16;
        at(column, 2).foreground = 5;
    }
    start();
    cell(3, 2)[1] = 7;
    cell(4, 2)[1] = 7;
    EXPECT_EQ(draw(), "\x1b[2;3H\x1b[0;37;40m\u0152\u20ac");
    cell(3, 2)[1] = 0x05;
    cell(4, 2)[1] = 0x05;
    EXPECT_EQ(draw(), "\x1b[2;3H\x1b[0;35m\u0152\u20ac");
}

// Host cells that the terminal shows in its own default colours (a shell's
// screen, a light theme), in light grey on black as given, or beyond the
// host's screen: under the shadow each is sent in grey on black with its own
// glyph, and back in the host's look when the shadow goes.
TEST_F(GuestWriter, ShadowOverCellsThatLookGreyAlreadyIsSent)
{
    width = 3;
    height = 25;
    SetUp();
    put_text(1, 4, U"dkx");
    at(2, 4).foreground_kind = at(2, 4).background_kind = term_color_16;
    at(2, 4).foreground = 7;
    at(3, 4).attributes = term_underline;
    // The terminal is 80 x 25: the host's screen is narrower.
    for (term_host_cell &c : host)
        guest_stand_in(&c);
    term_caps caps;
    caps.utf8 = true;
    caps.colors = 16;
    term_writer_start(caps);
    term_writer_host(host.data(), width, height);
    guest_set_host(host.data(), width, height, 0, 0, 0);
    guest_load_screen(screen);
    auto draw_80 = [this] {
        std::string out;
        term_writer_draw(screen, 1, 1, hidden_cursor, 80, 25, out);
        return out;
    };
    ASSERT_EQ(draw_80(), "\x1b[?25l");
    for (int column = 1; column <= 4; ++column)
        cell(column, 4)[1] = 7;
    EXPECT_EQ(draw_80(), "\x1b[4H\x1b[0;37;40mdkx ");
    for (int column = 1; column <= 4; ++column)
        cell(column, 4)[1] = term_host_grey;
    EXPECT_EQ(draw_80(), "\x1b[4H\x1b[0md\x1b[37;40mk\x1b[0;4mx\x1b[0m ");
}

// Both halves of a double-width character show alike or it is cut: shown as
// blanks until both show again, then once, whole.
TEST_F(GuestWriter, DoubleWidthCharacterCutByTheWindowComesBackWhole)
{
    put_wide(20, 3, 0x6F22);
    start();
    put(21, 3, 0xB3, 0x1F); // the window's left edge on the right half
    EXPECT_EQ(draw(), "\x1b[3;20H\x1b[0m \x1b[97;44m\u2502");
    cell(21, 3)[0] = ' ';
    cell(21, 3)[1] = term_host_grey;
    EXPECT_EQ(draw(), "\x1b[3;20H\x1b[0m\u6f22");
    // Under the shadow as a whole it stays whole, in grey on black.
    cell(20, 3)[1] = 7;
    cell(21, 3)[1] = 7;
    EXPECT_EQ(draw(), "\x1b[3;20H\x1b[37;40m\u6f22");
    put(20, 3, 'W', 0x1F);
    EXPECT_EQ(draw(), "\x1b[3;20H\x1b[97;44mW\x1b[37;40m ");
}

// A gap of unchanged cells is written over instead of a cursor move only when
// it holds screen memory's own cells: a host glyph is never replaced by its
// stand-in.
TEST_F(GuestWriter, ShortGapsOfHostGlyphsAreNotWrittenOver)
{
    put_text(2, 1, U"\u20ac");
    start();
    put(1, 1, 'X', 7);
    put(3, 1, 'Y', 7);
    std::string out = draw();
    EXPECT_EQ(out.find('?'), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[1;3H"), std::string::npos) << out;
}

// After a clear (a notice, a resize) every host cell comes back, those beyond
// the help display's 80 x 25 as well; otherwise only what differs.
TEST_F(GuestWriter, RestoreSendsOnlyWhatDiffersOrEverythingAfterAClear)
{
    place_set(place_kind::top_left, 0, 0);
    width = 100;
    SetUp();
    put_text(90, 1, U"far");
    put_text(1, 1, U"near");
    start();
    put(1, 1, 'X', 0x1F);
    draw();
    std::string out;
    term_writer_host_restore(width, height, out);
    EXPECT_EQ(out, "\x1b[H\x1b[0mn");
    out.clear();
    term_writer_forget();
    term_writer_host_restore(width, height, out);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_NE(out.find("far"), std::string::npos);
    EXPECT_NE(out.find("near"), std::string::npos);
    place_set(place_kind::centred, 0, 0);
}

// A terminal without UTF-8 gets the stand-in's glyph.
TEST_F(GuestWriter, WithoutUtf8TheStandInIsShown)
{
    put_text(1, 2, U"\u00e9");
    start(false);
    cell(1, 2)[1] = 0x70;
    draw();
    cell(1, 2)[1] = 7;
    std::string out = draw();
    EXPECT_EQ(out.substr(out.size() - 1), "e") << "the stand-in 0x82 as its ASCII look-alike";
}

TEST(GuestStandIn, NearestCodePage437Cell)
{
    struct {
        const char *what;
        uint32_t code_point;
        uint8_t width, fg_kind;
        uint32_t fg;
        uint8_t bg_kind;
        uint32_t bg;
        uint8_t attributes;
        uint8_t character, attribute;
    } cases[] = {
        {"ASCII in the default colours", 'A', 1, term_color_default, 0, term_color_default, 0, 0, 'A', term_host_grey},
        {"a Latin letter code page 437 has", 0xE9, 1, term_color_default, 0, term_color_default, 0, 0, 0x82,
         term_host_grey},
        {"a frame line", 0x2500, 1, term_color_default, 0, term_color_default, 0, 0, 0xC4, term_host_grey},
        {"a character it lacks", 0x20AC, 1, term_color_default, 0, term_color_default, 0, 0, '?', term_host_grey},
        {"a double-width character's right half", ' ', 0, term_color_default, 0, term_color_default, 0, 0, ' ',
         term_host_grey},
        {"ANSI red on blue, in PC order", 'r', 1, term_color_16, 1, term_color_16, 4, 0, 'r', 0x14},
        {"bright green", 'g', 1, term_color_16, 10, term_color_default, 0, 0, 'g', 0x0A},
        {"bold brightens", 'b', 1, term_color_default, 0, term_color_default, 0, term_bold, 'b', 0x0F},
        {"reverse swaps", 'v', 1, term_color_16, 1, term_color_default, 0, term_reverse, 'v', 0x40},
        {"palette red, nearer dark red than light", 'p', 1, term_color_256, 196, term_color_default, 0, 0, 'p', 0x04},
        {"palette low colours as the 16", 'p', 1, term_color_256, 4, term_color_default, 0, 0, 'p', 0x01},
        {"palette white grey", 'w', 1, term_color_256, 255, term_color_default, 0, 0, 'w', 0x0F},
        {"RGB dark blue", 'd', 1, term_color_rgb, 0x0000AA, term_color_default, 0, 0, 'd', 0x01},
        {"light grey on black given as such is kept apart from the shadow too", 'k', 1, term_color_16, 7, term_color_16,
         0, 0, 'k', term_host_grey},
        {"a bright blue background loses its bright bit", 'x', 1, term_color_default, 0, term_color_16, 12, 0, 'x',
         0x17},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        term_host_cell cell;
        cell.code_point = c.code_point;
        cell.width = c.width;
        cell.foreground_kind = c.fg_kind;
        cell.foreground = c.fg;
        cell.background_kind = c.bg_kind;
        cell.background = c.bg;
        cell.attributes = c.attributes;
        guest_stand_in(&cell);
        EXPECT_EQ(cell.character, c.character);
        EXPECT_EQ(cell.attribute, c.attribute);
    }
}

class ShowOver : public LibraryTest {};

// Headless, the help display runs over screen memory loaded from the host's
// cells; the console's screen is blank again after it.
TEST_F(ShowOver, ResultsAndTheHostsScreenAfterwards)
{
    place_set(place_kind::top_left, 0, 0);
    std::vector<qs_cell> cells(90 * 30);
    for (qs_cell &c : cells)
        c = qs_cell{' ', 1, QS_COLOR_DEFAULT, QS_COLOR_DEFAULT, 0, 0, 0};
    cells[0] = qs_cell{'H', 1, QS_COLOR_16, QS_COLOR_16, QS_BOLD, 3, 4};
    cells[90 * 10 + 40] = qs_cell{0x20AC, 1, QS_COLOR_DEFAULT, QS_COLOR_DEFAULT, 0, 0, 0};
    EXPECT_EQ(qs_show_over("INDEX", cells.data(), 90, 30, 0, 0, 0), QS_NO_FILE);

    std::string path = (dir_ / "guest.hlp").string();
    ASSERT_TRUE(write_help_file(path, {{"INDEX", "Welcome\n"}}));
    ASSERT_EQ(qs_open(path.c_str(), 0, nullptr), QS_OK);
    EXPECT_EQ(qs_show_over("nosuch", cells.data(), 90, 30, 0, 0, 0), QS_NO_TOPIC);
    con_script_key(27);
    EXPECT_EQ(qs_show_over("INDEX", cells.data(), 90, 30, 0, 0, QS_MODE_MOUSE | QS_MODE_APP_CURSOR), QS_OK);
    EXPECT_EQ(con_headless_pending(), 0u) << "Esc left help";
    // The stand-ins the help display opened over.
    uint8_t seen[con_screen_bytes];
    guest_load_screen(seen);
    EXPECT_EQ(seen[0], 'H');
    EXPECT_EQ(seen[1], 0x1E) << "bold yellow on blue";
    EXPECT_EQ(seen[2 * (10 * 80 + 40)], '?');
    EXPECT_EQ(seen[2 * (10 * 80 + 40) + 1], term_host_grey);
    // The host's cells are not the console's: it is blank after the call.
    const uint8_t *screen = con_screen_memory();
    for (int i = 0; i < con_columns * con_rows; ++i)
        ASSERT_TRUE(screen[2 * i] == ' ' && screen[2 * i + 1] == 7) << "cell " << i;
    // No cells: a blank screen.
    con_script_key(27);
    EXPECT_EQ(qs_show_over("INDEX", nullptr, 0, 0, -1, -1, 0), QS_OK);
    EXPECT_EQ(screen[0], ' ');
    qs_close();
}

} // namespace
