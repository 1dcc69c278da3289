// The public C interface on the headless console: the result codes a host
// acts on, and a screen left as it was on every way out.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format/alloc.h"
#include "quillscope.h"
#include "screen/console.h"
#include "screen/mouse.h"
#include "tests/help_file_writer.h"
#include "tests/library_fixture.h"

using namespace qs;

namespace {

class HostInterfaceTest : public LibraryTest {
protected:
    std::string write(const std::vector<topic_text> &topics)
    {
        std::string path = (dir_ / "host.hlp").string();
        EXPECT_TRUE(write_help_file(path, topics));
        return path;
    }

    static std::vector<uint8_t> screen_now()
    {
        const uint8_t *screen = con_screen_memory();
        return {screen, screen + con_screen_bytes};
    }
};

TEST_F(HostInterfaceTest, OpenTellsWhyAFileCannotBeUsed)
{
    std::string good = write({{"INDEX", "Welcome\n"}});
    std::string cut = (dir_ / "cut.hlp").string();
    {
        std::ofstream out(cut, std::ios::binary);
        out.write("INDEX\0\0\0", 8); // a record cut short: no terminator
    }
    std::string missing = (dir_ / "missing.hlp").string();
    std::string directory = dir_.string();
    std::string too_long(5000, 'x');
    struct {
        const char *path;
        int expected;
    } cases[] = {
        {good.c_str(), QS_OK},
        {cut.c_str(), QS_DAMAGED},
        {missing.c_str(), QS_CANNOT_OPEN},
        {directory.c_str(), QS_CANNOT_OPEN},
        {too_long.c_str(), QS_CANNOT_OPEN},
        {nullptr, QS_CANNOT_OPEN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path ? std::string(c.path).substr(0, 60) : "null");
        std::vector<uint8_t> before = screen_now();
        EXPECT_EQ(qs_open(c.path, 1, nullptr), c.expected);
        EXPECT_EQ(screen_now(), before) << "qs_open draws nothing";
        // A failed open leaves no file open; a good one is there to show.
        EXPECT_EQ(qs_show("INDEX"), c.expected == QS_OK ? QS_OK : QS_NO_FILE);
        qs_close();
    }
}

TEST_F(HostInterfaceTest, ShowSaysWhyNothingWasShownAndLeavesTheScreen)
{
    std::string with_default = write({{"INDEX", "Welcome\n"}, {"_DEFAULT", "Nothing here yet\n"}});
    EXPECT_EQ(qs_show("INDEX"), QS_NO_FILE);
    ASSERT_EQ(qs_open(with_default.c_str(), 0, nullptr), QS_OK);
    EXPECT_EQ(qs_show("nosuch"), QS_OK) << "the _DEFAULT topic stands in";
    qs_close();

    std::string without_default = write({{"INDEX", "Welcome\n"}});
    ASSERT_EQ(qs_open(without_default.c_str(), 0, nullptr), QS_OK);
    std::vector<uint8_t> before = screen_now();
    EXPECT_EQ(qs_show("nosuch"), QS_NO_TOPIC);
    EXPECT_EQ(screen_now(), before);
    // Too small: nothing is drawn and no key is read, over a host's cells too.
    con_script_key(27);
    for (auto [columns, rows] : {std::pair{79, 25}, std::pair{80, 22}}) {
        con_headless_size(columns, rows);
        EXPECT_EQ(qs_show("index"), QS_TOO_SMALL);
        EXPECT_EQ(qs_show_over("index", nullptr, 0, 0, -1, -1, 0), QS_TOO_SMALL);
        EXPECT_EQ(screen_now(), before);
        EXPECT_EQ(con_headless_pending(), 1u);
    }
    con_headless_size(80, 25);
    EXPECT_EQ(qs_show("index"), QS_OK);
    EXPECT_EQ(screen_now(), before) << "the window's cells are put back";
    // No topic named is INDEX, which this file has, though it has no _DEFAULT.
    EXPECT_EQ(qs_show(nullptr), QS_OK);
    EXPECT_EQ(qs_show_over(nullptr, nullptr, 0, 0, -1, -1, 0), QS_OK);
    qs_close();
    EXPECT_EQ(qs_show("INDEX"), QS_NO_FILE);
}

// A terminal that hangs up (or whose backend runs out of memory) anywhere in
// the display ends the show by itself, with a result the host can act on,
// the screen as it was, and nothing read after the failure.
TEST_F(HostInterfaceTest, ShowEndsWhenTheTerminalFailsAnywhere)
{
    std::string path = write({{"INDEX", "See ~MORE~ and ~NOSUCH~.\n"}, {"MORE", "More text\n"}});
    const struct {
        const char *what;
        void (*script)();
        int result;
        std::size_t after = 0; // events the case scripts after the failure
    } cases[] = {
        {"at once", [] { con_script_hang_up(); }, QS_NO_TERMINAL},
        {"after a link was followed",
         [] {
             con_script_key('\r');
             con_script_hang_up();
         },
         QS_NO_TERMINAL},
        {"while the message box shows (a link to no topic)",
         [] {
             con_script_key('\t');
             con_script_key('\r');
             con_script_hang_up();
         },
         QS_NO_TERMINAL},
        {"while the search box is open",
         [] {
             con_script_key('/');
             con_script_text("mo");
             con_script_hang_up();
         },
         QS_NO_TERMINAL},
        {"while the go-to box is open",
         [] {
             con_script_key('g');
             con_script_hang_up();
         },
         QS_NO_TERMINAL},
        {"with the left button held",
         [] {
             con_script_mouse(1, 8 * 10, 8 * 5);
             con_script_hang_up();
             con_script_mouse(0, 8 * 10, 8 * 5);
         },
         QS_NO_TERMINAL, 1},
        {"the backend out of memory",
         [] {
             con_script_key('\t');
             con_script_no_memory();
         },
         QS_NO_MEMORY},
    };
    for (bool over : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (over ? ", over a host's screen" : ""));
            library_reset();
            con_headless_mouse_buttons(3);
            qs_set_explode(1);
            ASSERT_EQ(qs_open(path.c_str(), 1, nullptr), QS_OK);
            std::vector<uint8_t> before = screen_now();
            c.script();
            // What a terminal that is still there would bring next.
            con_script_text("\r\r/x\r");
            int result = over ? qs_show_over("INDEX", nullptr, 0, 0, -1, -1, 0) : qs_show("INDEX");
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(con_headless_pending(), 5 + c.after) << "nothing after the failure is read";
            // Over no host cells the host's screen is a blank one, as before.
            EXPECT_EQ(screen_now(), before);
            qs_close();
        }
    }
}

TEST_F(HostInterfaceTest, SettingsReachTheDisplayAndMouseIsLetGoAfterEachShow)
{
    std::string path = write({{"INDEX", "Welcome\n"}});
    con_headless_mouse_buttons(3);
    qs_set_cursor(0x0007);
    ASSERT_EQ(qs_open(path.c_str(), 1, nullptr), QS_OK);
    EXPECT_FALSE(mouse_in_use()) << "qs_open does not reset the mouse";
    EXPECT_EQ(qs_show("INDEX"), QS_OK);
    EXPECT_FALSE(mouse_in_use());
    EXPECT_EQ(con_cursor_shape(), 0x0007) << "the host's cursor shape is back after the display";
    qs_close();
    EXPECT_STREQ(qs_version(), "1.2.0");
}

// Every failure inside a display comes back as a result with the host's
// screen as it was: a damaged topic, and each allocation the display makes
// failing in turn while the user follows a link, searches and goes to a topic.
TEST_F(HostInterfaceTest, FailuresInsideTheDisplayComeBackAsResults)
{
    std::string path = write({{"INDEX", "See ~B~ here.\n"}, {"B", "Topic B text\nline two of B\n"}});
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 4); // B's stream cut short
    con_headless_mouse_buttons(3);
    ASSERT_EQ(qs_open(path.c_str(), 1, nullptr), QS_OK) << "the index is sound";
    std::vector<uint8_t> before = screen_now();
    EXPECT_EQ(qs_show("INDEX"), QS_OK) << "INDEX itself is whole";
    EXPECT_EQ(qs_show("B"), QS_DAMAGED);
    EXPECT_EQ(screen_now(), before);
    qs_close();

    path = write({{"INDEX", "See ~B~ here.\n"}, {"B", "Topic B text\nline two of B\n"}});
    ASSERT_EQ(qs_open(path.c_str(), 1, nullptr), QS_OK);
    int failures = 0;
    for (int n = 0; n < 200; ++n) {
        SCOPED_TRACE(n);
        con_script_key(13);  // to B
        con_script_key('/'); // search for "line"
        con_script_text("line\r");
        con_script_key('g'); // go to INDEX
        con_script_text("INDEX\r");
        con_script_key(27);
        alloc_fail_after(n);
        int result = qs_show("INDEX");
        bool failed = !alloc_failures_armed();
        alloc_fail_after(-1);
        if (!failed) {
            // Past the last allocation: the whole display ran.
            EXPECT_EQ(result, QS_OK);
            break;
        }
        ++failures;
        EXPECT_TRUE(result == QS_NO_MEMORY || result == QS_OK) << result;
        EXPECT_EQ(screen_now(), before);
        // Whatever the failure left unread is dropped before the next round.
        while (con_headless_pending() > 0)
            con_read_key();
    }
    EXPECT_GT(failures, 5);
    qs_close();
}

} // namespace
