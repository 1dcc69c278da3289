// The mouse driver calls, hot zones and input_get, with scripted mouse and
// keys on the headless console.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/library_reset.h"
#include "format/alloc.h"
#include "screen/console.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/window.h"
#include "screen/zones.h"
#include "screen/zones_internal.h"

using namespace qs;

namespace {

// The pixel of a screen cell, 8 pixels to a cell each way, somewhere inside it.
int x_of(int column) { return (column - 1) * 8 + 3; }
int y_of(int row) { return (row - 1) * 8 + 5; }

void press(int buttons, int column, int row) { con_script_mouse(buttons, x_of(column), y_of(row)); }

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library_reset();
        con_headless_mouse_buttons(3);
        ASSERT_EQ(mouse_init(), 3);
    }
    void TearDown() override { library_reset(); }
};

TEST_F(MouseTest, ResetUsesTheMouseOnlyWithOneToThreeButtons)
{
    const struct {
        int reported, result, in_use;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 0, 0}, {0xFFFF, 0, 0}};
    for (const auto &x : cases) {
        SCOPED_TRACE(x.reported);
        // From the other state, so that the reset has to set this one.
        if (x.in_use) {
            mouse_stop();
        } else {
            con_headless_mouse_buttons(1);
            ASSERT_EQ(mouse_init(), 1);
        }
        con_headless_mouse_buttons(x.reported);
        EXPECT_EQ(mouse_init(), x.result);
        EXPECT_EQ(mouse_in_use(), x.in_use == 1);
    }
}

TEST_F(MouseTest, PointerIsShownAndHidden)
{
    EXPECT_FALSE(con_headless_pointer_shown());
    mouse_show();
    EXPECT_TRUE(con_headless_pointer_shown());
    mouse_show();
    EXPECT_TRUE(con_headless_pointer_shown());
    mouse_hide();
    EXPECT_FALSE(con_headless_pointer_shown());
    mouse_hide();
    EXPECT_FALSE(con_headless_pointer_shown());
}

TEST_F(MouseTest, ReadGivesButtonsAndTheCellUnderThePointer)
{
    const struct {
        int buttons, x, y, column, row;
    } cases[] = {
        {0, 639, 199, 80, 25}, {1, 0, 0, 1, 1}, {2, 7, 7, 1, 1}, {4, 8, 8, 2, 2}, {3, 152, 72, 20, 10},
    };
    for (const auto &x : cases) {
        con_script_mouse(x.buttons, x.x, x.y);
        int16_t column = 0, row = 0;
        EXPECT_EQ(mouse_read(&column, &row), x.buttons);
        EXPECT_EQ(column, x.column) << x.x;
        EXPECT_EQ(row, x.row) << x.y;
    }
}

TEST_F(MouseTest, LeftClickInTheHelpWindowIsRecordedRelativeToIt)
{
    win_open(5, 3, 74, 22, 15, 1, 1);
    zone_add("link", 14, 17, 7, 7);
    press(1, 20, 10);
    press(0, 20, 10);
    EXPECT_EQ(input_get(), input_none);
    EXPECT_EQ(input_get(), input_click);
    EXPECT_EQ(zone_last_click().column, 14);
    EXPECT_EQ(zone_last_click().row, 7);
    ASSERT_NE(zone_hit(), nullptr);
    EXPECT_STREQ(zone_hit()->label, "link");
    EXPECT_EQ(input_get(), input_none);
}

TEST_F(MouseTest, ClicksOutsideTheTopWindowAreRecordedInScreenCells)
{
    win_open(5, 3, 74, 22, 15, 1, 1);
    zone_add("window", 3, 3, 5, 5); // added for the window-relative (3, 5)
    zone_add("key bar", 5, 21, 25, 25);

    press(1, 10, 25);
    press(0, 10, 25);
    EXPECT_EQ(input_get(), input_none);
    EXPECT_EQ(input_get(), input_click);
    EXPECT_EQ(zone_last_click().column, 10);
    EXPECT_EQ(zone_last_click().row, 25);
    ASSERT_NE(zone_hit(), nullptr);
    EXPECT_STREQ(zone_hit()->label, "key bar");

    // Both kinds of zone share one list and one test.
    press(1, 3, 5);
    press(0, 3, 5);
    EXPECT_EQ(input_get(), input_none);
    EXPECT_EQ(input_get(), input_click);
    ASSERT_NE(zone_hit(), nullptr);
    EXPECT_STREQ(zone_hit()->label, "window");
}

TEST_F(MouseTest, ClickOnTheShadowCountsAsInsideTheWindow)
{
    win_open(5, 3, 74, 22, 15, 1, 1);
    zone_add("z", 0, 0, 0, 0);
    const struct {
        int column, row, recorded_column, recorded_row;
    } cases[] = {
        {5, 3, -1, 0},    // the top-left corner
        {75, 23, 69, 20}, // the shadow's corner
        {76, 23, 76, 23}, // just outside
        {75, 24, 75, 24}, {4, 10, 4, 10},
    };
    for (const auto &x : cases) {
        press(1, x.column, x.row);
        press(0, x.column, x.row);
        EXPECT_EQ(input_get(), input_none);
        EXPECT_EQ(input_get(), input_click);
        EXPECT_EQ(zone_last_click().column, x.recorded_column) << x.column << "," << x.row;
        EXPECT_EQ(zone_last_click().row, x.recorded_row) << x.column << "," << x.row;
    }
}

TEST_F(MouseTest, ClickWithNoZoneIsNotKept)
{
    press(1, 10, 10);
    press(0, 10, 10);
    EXPECT_EQ(input_get(), input_none);
    EXPECT_EQ(input_get(), input_click);
    EXPECT_EQ(zone_hit(), nullptr);
}

TEST_F(MouseTest, RightClickGivesEscOnce)
{
    press(2, 30, 12);
    press(2, 30, 12);
    press(0, 30, 12);
    EXPECT_EQ(input_get(), input_none);
    EXPECT_EQ(input_get(), input_none);
    EXPECT_EQ(input_get(), input_esc);
    EXPECT_EQ(input_get(), input_none);
    EXPECT_EQ(input_get(), input_none);
}

TEST_F(MouseTest, RightPressHeldReadsNoKeys)
{
    press(2, 30, 12);
    con_script_key('a');
    EXPECT_EQ(input_get(), input_none);
    EXPECT_EQ(input_get(), input_none); // still held
    EXPECT_EQ(con_headless_pending(), 1u);
}

TEST_F(MouseTest, KeysAreReadWhileTheLeftButtonIsHeld)
{
    zone_add("z", 1, 80, 12, 12);
    press(1, 30, 12);
    con_script_key('x');
    press(1, 30, 12);
    con_script_extended(0x51);
    press(0, 31, 12);
    EXPECT_EQ(input_get(), 'x');
    EXPECT_EQ(input_get(), input_pgdn);
    EXPECT_EQ(input_get(), input_click);
    EXPECT_EQ(zone_last_click().column, 31);
}

TEST_F(MouseTest, RightPressGivesUpTheLeftPress)
{
    press(1, 30, 12);
    press(3, 30, 12); // both: nothing changes
    press(2, 30, 12);
    press(0, 30, 12);
    EXPECT_EQ(input_get(), input_none);
    EXPECT_EQ(input_get(), input_none);
    EXPECT_EQ(input_get(), input_none);
    EXPECT_EQ(input_get(), input_esc);
    EXPECT_EQ(input_get(), input_none);
}

TEST_F(MouseTest, MiddleButtonAndBothButtonsLeaveTheStateAlone)
{
    press(4, 30, 12);
    press(0, 30, 12);
    press(3, 30, 12);
    press(0, 30, 12);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(input_get(), input_none) << i;
}

TEST_F(MouseTest, OnlyTheLastOfTheKeysWaitingCounts)
{
    con_script_text("abc");
    EXPECT_EQ(input_get(), 'c');
    EXPECT_EQ(con_headless_pending(), 0u);
    EXPECT_EQ(input_get(), input_none);
}

TEST_F(MouseTest, KeysGiveTheirCodes)
{
    const struct {
        int scan; // 0: an ASCII key
        int code, expected;
    } cases[] = {
        {0, 1, 1}, // Ctrl-A, the same code as a click
        {0, 13, input_enter},
        {0, 27, input_esc},
        {0, 'q', 'q'},
        {0, 9, input_tab},
        {0, ' ', input_space},
        {0x0F, 0, input_shift_tab},
        {0x47, 0, input_home},
        {0x4F, 0, input_end},
        {0x48, 0, input_up},
        {0x49, 0, input_pgup},
        {0x4B, 0, input_left},
        {0x4D, 0, input_right},
        {0x50, 0, input_down},
        {0x51, 0, input_pgdn},
        {0x68, 0, input_alt_f1},
    };
    for (const auto &x : cases) {
        if (x.scan)
            con_script_extended(x.scan);
        else
            con_script_key(x.code);
        EXPECT_EQ(input_get(), x.expected) << x.scan << " " << x.code;
    }
}

TEST_F(MouseTest, InputWaitGivesTheNextCodeAndEscOnceTheScriptIsUsedUp)
{
    zone_add("z", 1, 80, 12, 12);
    press(1, 30, 12);
    press(1, 30, 12); // still held: nothing to give yet
    press(0, 31, 12);
    con_script_key('x');
    press(2, 5, 5);
    press(0, 5, 5);
    EXPECT_EQ(input_wait(), input_click);
    EXPECT_EQ(zone_last_click().column, 31);
    EXPECT_EQ(input_wait(), 'x');
    EXPECT_EQ(input_wait(), input_esc) << "the right click";
    EXPECT_EQ(input_wait(), input_esc) << "nothing left: headless never waits";
    EXPECT_EQ(con_headless_pending(), 0u);
}

// A hang-up while the left button is held: the release never comes, and no
// click is made up; every input call gives Esc at once, whatever follows.
TEST_F(MouseTest, AfterAHangUpEveryInputCallGivesEsc)
{
    zone_add("z", 1, 80, 12, 12);
    press(1, 30, 12);
    con_script_hang_up();
    press(0, 30, 12);
    con_script_key('x');
    EXPECT_EQ(input_wait(), input_esc);
    bool extended = true;
    EXPECT_EQ(input_next(&extended), input_esc);
    EXPECT_FALSE(extended);
    EXPECT_EQ(input_get(), input_esc);
    EXPECT_EQ(con_headless_pending(), 2u);
    mouse_stop();
    EXPECT_EQ(input_wait(), input_esc) << "without the mouse too";
    EXPECT_EQ(input_next(&extended), input_esc);
    EXPECT_EQ(input_get(), input_esc);
}

TEST_F(MouseTest, WithoutTheMouseOnlyTheKeyboardIsRead)
{
    con_headless_mouse_buttons(0);
    EXPECT_EQ(mouse_init(), 0);
    con_script_key('k');
    EXPECT_EQ(input_get(), 'k');
    EXPECT_EQ(input_get(), input_none);
}

TEST_F(MouseTest, OverlappingZonesGiveTheOneAddedLater)
{
    zone_add("first", 1, 40, 5, 5);
    zone_add("second", 10, 20, 5, 5);
    zone_add("elsewhere", 10, 20, 6, 6);
    const struct {
        int column;
        const char *label;
    } cases[] = {{15, "second"}, {10, "second"}, {20, "second"}, {9, "first"}, {21, "first"}, {41, nullptr}};
    for (const auto &x : cases) {
        press(1, x.column, 5);
        press(0, x.column, 5);
        input_get();
        ASSERT_EQ(input_get(), input_click);
        hot_zone *hit = zone_hit();
        if (!x.label)
            EXPECT_EQ(hit, nullptr) << x.column;
        else {
            ASSERT_NE(hit, nullptr) << x.column;
            EXPECT_STREQ(hit->label, x.label);
        }
    }
}

TEST_F(MouseTest, ZoneIsHitOnlyOnItsFirstRow)
{
    zone_add("two rows", 5, 15, 19, 20);
    press(1, 10, 19);
    press(0, 10, 19);
    input_get();
    ASSERT_EQ(input_get(), input_click);
    EXPECT_NE(zone_hit(), nullptr);
    press(1, 10, 20);
    press(0, 10, 20);
    input_get();
    ASSERT_EQ(input_get(), input_click);
    EXPECT_EQ(zone_hit(), nullptr);
}

TEST_F(MouseTest, LongLabelsKeepThirtyCharacters)
{
    const std::string base = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
    const struct {
        std::size_t length, kept;
    } cases[] = {{0, 0}, {1, 1}, {29, 29}, {30, 30}, {31, 30}, {45, 30}};
    for (const auto &x : cases) {
        std::string label = base.substr(0, x.length);
        zone_record_click(7, 9); // forgotten by the next zone_add
        zone_add(label.c_str(), 1, 2, 3, 4);
        hot_zone *zone = zone_first();
        EXPECT_EQ(std::string(zone->label), base.substr(0, x.kept));
        EXPECT_EQ(zone->first_column, 1);
        EXPECT_EQ(zone->last_column, 2);
        EXPECT_EQ(zone->first_row, 3);
        EXPECT_EQ(zone->last_row, 4);
        EXPECT_EQ(zone_last_click().column, 0);
        EXPECT_EQ(zone_last_click().row, 0);
    }
}

TEST_F(MouseTest, OpeningAWindowEmptiesTheZonesWhileTheMouseIsInUse)
{
    zone_add("a", 1, 2, 3, 3);
    zone_add("b", 1, 2, 4, 4);
    win_open(10, 5, 30, 10, 15, 1, 1);
    EXPECT_EQ(zone_first(), nullptr);

    mouse_stop();
    zone_add("c", 1, 2, 3, 3);
    win_open(12, 6, 30, 10, 15, 1, 1);
    ASSERT_NE(zone_first(), nullptr);
    EXPECT_STREQ(zone_first()->label, "c");
    zone_clear();
    EXPECT_EQ(zone_first(), nullptr);
}

TEST_F(MouseTest, ZoneWithoutMemoryIsRefusedAndTheListKept)
{
    ASSERT_TRUE(zone_add("kept", 1, 2, 3, 3));
    alloc_fail_after(0);
    EXPECT_FALSE(zone_add("never", 1, 2, 3, 3));
    ASSERT_NE(zone_first(), nullptr);
    EXPECT_STREQ(zone_first()->label, "kept");
    EXPECT_EQ(zone_first()->next, nullptr);
    EXPECT_EQ(con_headless_clock(), 0u) << "the zone list shows nothing";
    zone_clear();
}

} // namespace
