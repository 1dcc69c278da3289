// A display that follows a help file being rebuilt: the console's wake
// descriptor reaches the input wait (keys first), and help_show_following
// starts on a page, ends when its woken callback says so with the topic's
// name and page, and keeps a notice over the page meanwhile. Driven on the
// headless console; a pipe stands for the watched file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/help.h"
#include "screen/console.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "tests/help_file_writer.h"
#include "tests/library_fixture.h"
#include "tests/scripted_keys.h"

using namespace qs;

namespace {

// The watched file: a pipe whose byte is a save.
struct save_pipe {
    int ends[2] = {-1, -1};
    save_pipe() { EXPECT_EQ(pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0); }
    ~save_pipe()
    {
        close(ends[0]);
        close(ends[1]);
    }
    void save() { ASSERT_EQ(write(ends[1], "s", 1), 1); }
};

// What woken saw: each call's screen, and whether it ends the display.
struct waker {
    int read_from = -1;
    std::vector<bool> answers; // one a call; true once they are used up
    void (*then)() = nullptr;  // after a call: keys typed after the wake
    std::vector<std::vector<uint8_t>> screens;
};

bool woken(void *context)
{
    auto *w = static_cast<waker *>(context);
    char byte;
    while (read(w->read_from, &byte, 1) == 1) {
    }
    const uint8_t *screen = con_screen_memory();
    w->screens.emplace_back(screen, screen + con_screen_bytes);
    std::size_t call = w->screens.size() - 1;
    if (w->then)
        w->then();
    return call < w->answers.size() ? w->answers[call] : true;
}

std::vector<std::vector<uint8_t>> beeps;
void record_beep()
{
    const uint8_t *screen = con_screen_memory();
    beeps.emplace_back(screen, screen + con_screen_bytes);
}

std::string text_at(const std::vector<uint8_t> &cells, int column, int row, int length)
{
    std::string s;
    for (int i = 0; i < length; ++i)
        s += static_cast<char>(cells[static_cast<std::size_t>(((row - 1) * 80 + column - 1 + i) * 2)]);
    return s;
}
// The page label and the first line of the page, as the help window shows them.
std::string label(const std::vector<uint8_t> &cells) { return text_at(cells, 62, 4, 11); }
std::string first_line(const std::vector<uint8_t> &cells) { return text_at(cells, 7, 5, 20); }

std::string lines(int count, const char *prefix)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += prefix + std::to_string(i) + "\n";
    return text;
}

class FollowTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        beeps.clear();
        std::string path = (dir_ / "follow.hlp").string();
        // INDEX: three pages, a link to B and one to a topic not written yet.
        ASSERT_TRUE(write_help_file(path, {{"INDEX", "~B~ ~LATER~\n" + lines(40, "Index line ")},
                                           {"B", lines(20, "B line ")},
                                           {"_DEFAULT", "Not written yet.\n"}}));
        // With the mouse in use, the idle mouse state before each scripted
        // key is read as such, and every key is read by itself.
        con_headless_mouse_buttons(3);
        ASSERT_EQ(help_open(path.c_str(), 1, record_beep), help_result::ok);
        w.read_from = saves.ends[0];
        follow.wake = saves.ends[0];
        follow.woken = woken;
        follow.context = &w;
    }
    save_pipe saves;
    waker w;
    help_follow follow = {};
};

} // namespace

TEST_F(FollowTest, InputWaitWakesForTheDescriptorAfterKeysOnly)
{
    con_set_wake(saves.ends[0]);
    saves.save();
    con_script_key('a');
    EXPECT_EQ(input_wait(true), 'a') << "a key waiting comes first";
    EXPECT_EQ(input_wait(true), input_woken);
    EXPECT_EQ(input_wait(true), input_woken) << "left unread, it stays";
    EXPECT_EQ(input_wait(false), input_esc) << "not asked for: headless gives Esc once the script is used up";
    con_set_wake(-1);
    EXPECT_FALSE(con_wake_ready());
}

TEST_F(FollowTest, EndsWhenWokenSaysSoWithTheTopicAndPage)
{
    struct {
        const char *topic;
        int page;
        std::string label; // on screen when woken
        int shown_page;
    } cases[] = {
        {"INDEX", 0, "Page 1 of 3", 0}, {"index", -3, "Page 1 of 3", 0}, {"index", 1, "Page 2 of 3", 1},
        {"INDEX", 2, "Page 3 of 3", 2}, {"INDEX", 7, "Page 3 of 3", 2}, // fewer pages now: the last
        {"B", 3, "Page 2 of 2", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.topic) + " page " + std::to_string(c.page));
        w.screens.clear();
        follow.page = c.page;
        saves.save();
        EXPECT_EQ(help_show_following(c.topic, &follow), help_result::ok);
        EXPECT_TRUE(follow.ended_by_wake);
        EXPECT_FALSE(follow.ended_by_user);
        EXPECT_EQ(follow.shown_page, c.shown_page);
        EXPECT_STREQ(follow.topic, c.topic);
        ASSERT_EQ(w.screens.size(), 1u);
        EXPECT_EQ(label(w.screens[0]), c.label);
    }
}

TEST_F(FollowTest, AWakeThatIsNoSaveLeavesTheDisplayAsItWas)
{
    w.answers = {false};
    w.then = [] {
        extended(0x51); // PgDn after the wake: the display goes on
        key('z');       // refused: a look at the screen
        key(27);
    };
    saves.save();
    EXPECT_EQ(help_show_following("INDEX", &follow), help_result::ok);
    EXPECT_FALSE(follow.ended_by_wake) << "Esc ended it";
    EXPECT_TRUE(follow.ended_by_user);
    EXPECT_EQ(w.screens.size(), 1u);
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(label(beeps[0]), "Page 2 of 3");
    EXPECT_EQ(follow.shown_page, 1);
}

TEST_F(FollowTest, TheTopicIsNamedAsItWasReached)
{
    struct {
        const char *name;
        const char *start;
        void (*keys)();
        const char *topic;
        int page;
    } cases[] = {
        // Not written yet: _DEFAULT is shown, the name asked for is kept.
        {"start on a missing topic", "LATER", [] {}, "LATER", 0},
        {"follow a link", "INDEX", [] { key(13); }, "B", 0},
        {"follow a link to a missing topic", "INDEX",
         [] {
             extended(0x50);
             key(13);
         },
         "LATER", 0},
        {"follow, page, and come back", "INDEX",
         [] {
             key(13);
             extended(0x51);
             extended(0x68);
             extended(0x51);
         },
         "INDEX", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.keys();
        saves.save();
        EXPECT_EQ(help_show_following(c.start, &follow), help_result::ok);
        EXPECT_TRUE(follow.ended_by_wake);
        EXPECT_STREQ(follow.topic, c.topic);
        EXPECT_EQ(follow.shown_page, c.page);
    }
    ASSERT_FALSE(w.screens.empty());
    EXPECT_EQ(first_line(w.screens[0]), "Not written yet.    ");
}

TEST_F(FollowTest, ANoticeStandsOverThePageUntilTheWake)
{
    const char *notice = "Syntax Error Line 3     No Ending '~' In Keyword";
    follow.notice = notice;
    follow.page = 1;
    extended(0x51); // refused while the notice stands, as every key but Esc and q
    key(13);
    key('z');
    saves.save();
    EXPECT_EQ(help_show_following("INDEX", &follow), help_result::ok);
    EXPECT_TRUE(follow.ended_by_wake);
    EXPECT_EQ(follow.shown_page, 1);
    ASSERT_EQ(beeps.size(), 3u);
    ASSERT_EQ(w.screens.size(), 1u);
    for (const auto &cells : {beeps[0], beeps[2], w.screens[0]}) {
        EXPECT_EQ(label(cells), "Page 2 of 3");
        EXPECT_NE(text_at(cells, 1, 11, 80).find(notice), std::string::npos) << "in its box on row 11";
    }

    // Esc leaves (and q), the box is gone with the window, the screen as it was.
    con_start_headless();
    const uint8_t *screen = con_screen_memory();
    std::vector<uint8_t> before(screen, screen + con_screen_bytes);
    for (int leave : {27, int('q')}) {
        key(leave);
        EXPECT_EQ(help_show_following("INDEX", &follow), help_result::ok);
        EXPECT_FALSE(follow.ended_by_wake);
        EXPECT_EQ(std::vector<uint8_t>(screen, screen + con_screen_bytes), before);
    }
}

TEST_F(FollowTest, WhatTheDisplayCannotShowEndsItNeitherByWakeNorByTheUser)
{
    std::string path = (dir_ / "long.hlp").string();
    ASSERT_TRUE(write_help_file(path, {{"LONG", lines(150, "Line ")}}));
    ASSERT_EQ(help_open(path.c_str(), 1, record_beep), help_result::ok);
    for (const char *topic : {"LONG", "MISSING"}) {
        SCOPED_TRACE(topic);
        saves.save();
        help_show_following(topic, &follow);
        EXPECT_FALSE(follow.ended_by_wake);
        EXPECT_FALSE(follow.ended_by_user);
        EXPECT_STREQ(follow.topic, topic);
        EXPECT_TRUE(w.screens.empty()) << "nothing waited";
        char byte;
        while (read(saves.ends[0], &byte, 1) == 1) {
        }
    }
}
