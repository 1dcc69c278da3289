/*
 * Drives the console through its headless backend and checks what lands in screen memory, the
 * cursor position, the attribute and the con_headless_* counters. Tests queue input first with the
 * con_script_* calls; later reads, polls and mouse interrupts take it from the queue in order. The
 * console's state is global, so the fixture calls con_start_headless before a test body runs, and
 * some tests call it again halfway to begin afresh. The last groups check failure: a console whose
 * device hung up or ran out of memory must answer at once until con_take or a fresh start.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "screen/console.h"

using namespace qs;

namespace {

// Both bytes of a cell are widened to int, so that a failed comparison prints numbers instead of
// raw characters.
struct cell_view {
    int character, attribute;
};

// Takes screen coordinates from 1, not window ones: column 1 to 80 and row 1 to 25. A cell is two
// bytes, character then attribute, so (1, 1) is offset 0 and (80, 25) is offset 2 * (24 * 80 + 79)
// = 3998.
cell_view at(int column, int row)
{
    const uint8_t *p = con_screen_memory() + 2 * ((row - 1) * 80 + column - 1);
    return {p[0], p[1]};
}

class Console : public ::testing::Test {
protected:
    void SetUp() override { con_start_headless(); }
};

TEST_F(Console, StringEndingInRightmostColumnWrapsToNextRow)
{
    con_window(7, 4, 72, 21);
    // Window column 56 is screen column 7 + 55 = 62. "Page 1 of 2" has 11 characters and ends in
    // screen column 72, the window's right edge, so the cursor must wrap at once, without waiting
    // for a twelfth.
    con_goto(56, 1);
    con_printf("Page %d of %d", 1, 2);
    EXPECT_EQ(con_column(), 1);
    EXPECT_EQ(con_row(), 2);
    EXPECT_EQ(at(62, 4).character, 'P');
    EXPECT_EQ(at(72, 4).character, '2');
}

TEST_F(Console, LineFeedKeepsColumnAndCarriageReturnGoesToColumnOne)
{
    con_write("abc\n");
    EXPECT_EQ(con_column(), 4);
    EXPECT_EQ(con_row(), 2);
    con_write("\r");
    EXPECT_EQ(con_column(), 1);
    EXPECT_EQ(con_row(), 2);
}

TEST_F(Console, BottomRightCellOfFullScreenScrolls)
{
    con_goto(1, 1);
    con_write("top");
    con_goto(80, 25);
    // Set after "top" is written and before the put, because the row that scrolling brings in
    // takes the attribute current at that moment.
    con_set_attr(0x1E);
    con_put('X');
    EXPECT_EQ(at(1, 1).character, ' ');   // "top" scrolled away
    EXPECT_EQ(at(80, 24).character, 'X'); // the written cell moved up
    EXPECT_EQ(at(1, 25).attribute, 0x1E); // new row blank in current attribute
    EXPECT_EQ(con_row(), 25);
    EXPECT_EQ(con_column(), 1);
}

TEST_F(Console, ScrollStaysInsideTheWindow)
{
    // The window is two rows high, so the second line feed must scroll. "cd" starts in window
    // column 3, which is screen column 10 + 2 = 12, and moves up from row 6 to row 5.
    con_window(10, 5, 19, 6);
    con_write("ab\ncd\n");
    EXPECT_EQ(at(10, 5).character, ' '); // "ab" scrolled off the window
    EXPECT_EQ(at(12, 5).character, 'c'); // "cd" began at column 3 after the LF
    EXPECT_EQ(at(12, 6).character, ' ');
    EXPECT_EQ(at(9, 5).character, ' '); // outside untouched
    EXPECT_EQ(at(10, 4).character, ' ');
}

TEST_F(Console, BellMovesNothing)
{
    con_write("a\ab");
    EXPECT_EQ(con_headless_bell_count(), 1);
    EXPECT_EQ(at(1, 1).character, 'a');
    EXPECT_EQ(at(2, 1).character, 'b');
}

TEST_F(Console, ColourCallsKeepTheOtherHalf)
{
    con_set_attr(0x71);
    // Background 7 gives way to 1 and foreground 1 stays: 0x71 becomes 0x11. The text colour 0x8E
    // then brings bit 7 along with its low four bits, while the background's 0x10 stays: 0x80 +
    // 0x10 + 0x0E = 0x9E.
    con_text_background(1);
    EXPECT_EQ(con_attr(), 0x11);
    con_text_color(0x8E);
    EXPECT_EQ(con_attr(), 0x9E);
    con_text_background(0x0F);
    EXPECT_EQ(con_attr(), 0xFE);
}

TEST_F(Console, ClearFillsWindowAndHomesCursor)
{
    con_window(2, 2, 4, 3);
    con_set_attr(0x40);
    con_goto(2, 2);
    con_clear();
    EXPECT_EQ(at(2, 2).attribute, 0x40);
    EXPECT_EQ(at(4, 3).attribute, 0x40);
    // Column 5 is just right of the window, so it still has the start attribute 7. The cursor's 1,
    // 1 below is relative to the window and means screen cell (2, 2).
    EXPECT_EQ(at(5, 3).attribute, 7);
    EXPECT_EQ(con_column(), 1);
    EXPECT_EQ(con_row(), 1);
}

TEST_F(Console, SaveAndRestoreRectangleRoundTripsAndSkipsOffScreenCells)
{
    con_goto(78, 25);
    con_set_attr(0x21);
    con_write("yz");
    // Room for 2 rows of 3 cells at 2 bytes, filled with 0xEE to show which bytes the save leaves
    // alone. The missing column leaves no gap: row 24 takes bytes 0 to 3 and row 25 begins at byte
    // 4, where the 'z' of column 79 is found.
    std::vector<uint8_t> saved(2 * 3 * 2, 0xEE);
    con_save_rect(79, 24, 81, 25, saved.data()); // column 81 does not exist
    EXPECT_EQ(saved[4], 'z');
    EXPECT_EQ(saved[8], 0xEE); // only 4 cells taken
    con_window(1, 1, 80, 25);
    con_clear();
    con_restore_rect(79, 24, 81, 25, saved.data());
    EXPECT_EQ(at(79, 25).character, 'z');
    EXPECT_EQ(at(79, 25).attribute, 0x21);
}

TEST_F(Console, ExtendedKeysReadAsZeroThenScanCode)
{
    con_script_key('a');
    con_script_extended(0x68);
    EXPECT_TRUE(con_key_waiting());
    EXPECT_EQ(con_read_key(), 'a');
    EXPECT_EQ(con_read_key(), 0);
    EXPECT_EQ(con_read_key(), 0x68);
    EXPECT_EQ(con_read_key(), 27); // nothing scripted: Esc
}

// Polls of key waiting that answer false before one answers true.
int empty_polls_before_true()
{
    // The cap of 1000 ends the loop if waiting stays false; the caller's comparison with 99 then
    // fails instead of the test hanging.
    int polls = 0;
    while (!con_key_waiting() && polls < 1000)
        ++polls;
    return polls;
}

TEST_F(Console, IdlePollingEventuallyOffersEsc)
{
    int polls = 0;
    while (!con_key_waiting())
        ASSERT_LT(++polls, 1000);
    EXPECT_EQ(polls, 99); // the hundredth empty poll in a row answers true
    EXPECT_EQ(con_read_key(), 27);
    // Fifty empty polls leave the count half way. If the key read did not reset it, the last line
    // would see 49 false answers instead of 99.
    for (int i = 0; i < 50; ++i)
        con_key_waiting();
    con_script_key('a'); // a scripted key starts the count again
    EXPECT_EQ(con_read_key(), 'a');
    EXPECT_EQ(empty_polls_before_true(), 99);
}

TEST_F(Console, StartHeadlessPutsEveryPieceOfStateBack)
{
    // Every setting that is checked after the restart is moved off its start value first, so that
    // a piece the restart forgets shows up below.
    con_window(5, 5, 10, 10);
    con_goto(2, 2);
    con_set_attr(0x1F);
    con_write("x\a");
    con_registers regs{0x0100, 0, 0x1900, 0};
    con_interrupt(0x10, &regs);
    con_headless_mouse_buttons(2);
    regs = {1, 0, 0, 0};
    con_interrupt(0x33, &regs);
    con_script_mouse(1, 16, 24);
    regs = {3, 0, 0, 0};
    con_interrupt(0x33, &regs);
    con_tone_on(440);
    con_tone_off();
    con_delay(50);
    // These polls come before the key is queued, so that they are empty and bring the idle count
    // to 50. The key and mouse state queued after them stay unread, which gives the pending count
    // something to clear.
    for (int i = 0; i < 50; ++i)
        con_key_waiting();
    con_script_key('a');
    con_script_mouse(2, 8, 8);

    con_start_headless();

    EXPECT_FALSE(con_is_terminal());
    int left, top, right, bottom;
    con_get_window(&left, &top, &right, &bottom);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(top, 1);
    EXPECT_EQ(right, 80);
    EXPECT_EQ(bottom, 25);
    EXPECT_EQ(con_column(), 1);
    EXPECT_EQ(con_row(), 1);
    EXPECT_EQ(con_attr(), 7);
    EXPECT_EQ(con_cursor_shape(), 0x0607);
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            ASSERT_EQ(at(column, row).character, ' ') << column << "," << row;
            ASSERT_EQ(at(column, row).attribute, 7) << column << "," << row;
        }
    EXPECT_EQ(con_headless_pending(), 0u);
    EXPECT_EQ(con_headless_bell_count(), 0);
    EXPECT_EQ(con_headless_tone_count(), 0);
    EXPECT_EQ(con_headless_clock(), 0u);
    EXPECT_FALSE(con_headless_pointer_shown());
    // With the queue empty, function 3 reports the current mouse state; the earlier press at 16,
    // 24 must not show through.
    regs = {3, 0, 0, 0};
    con_interrupt(0x33, &regs);
    EXPECT_EQ(regs.bx, 0);
    EXPECT_EQ(regs.cx, 0);
    EXPECT_EQ(regs.dx, 0);
    regs = {0, 0, 0, 0};
    con_interrupt(0x33, &regs);
    EXPECT_EQ(regs.ax, 0); // no mouse again
    EXPECT_EQ(regs.bx, 0);
    EXPECT_EQ(empty_polls_before_true(), 99);
}

TEST_F(Console, EndKeepsTheConsoleWorkingHeadlessWithItsScript)
{
    con_script_key('q');
    con_write("\a");
    con_end();
    // A second end must change nothing: the queued key, the bell count and a working clock are all
    // checked after it.
    con_end();
    EXPECT_FALSE(con_is_terminal());
    EXPECT_EQ(con_headless_bell_count(), 1);
    EXPECT_EQ(con_read_key(), 'q');
    con_delay(5);
    EXPECT_EQ(con_headless_clock(), 5u);
}

TEST_F(Console, MouseDriverReplaysQueuedStatesInOrder)
{
    con_headless_mouse_buttons(3);
    con_registers regs{0, 0, 0, 0};
    con_interrupt(0x33, &regs);
    EXPECT_EQ(regs.ax, 0xFFFF);
    EXPECT_EQ(regs.bx, 3);
    con_script_mouse(1, 152, 72);
    con_script_mouse(0, 152, 72);
    // Function 3 takes one queued state per call, so a press and its release need two reads. The
    // registers are filled again because the call writes its answers into them.
    regs = {3, 0, 0, 0};
    con_interrupt(0x33, &regs);
    EXPECT_EQ(regs.bx, 1);
    EXPECT_EQ(regs.cx, 152);
    regs = {3, 0, 0, 0};
    con_interrupt(0x33, &regs);
    EXPECT_EQ(regs.bx, 0);
}

// What a program asks of a console whose device failed: no answer that
// would keep a loop polling or waiting.
void expect_dead_answers(unsigned long clock)
{
    EXPECT_FALSE(con_key_waiting());
    EXPECT_FALSE(con_key_ready());
    EXPECT_EQ(con_read_key(), 27);
    EXPECT_EQ(con_read_key(), 27);
    con_wait_input(true);
    con_delay(1000);
    EXPECT_EQ(con_headless_clock(), clock) << "a delay on a dead device lets no time pass";
    con_registers regs{3, 0, 0, 0};
    con_interrupt(0x33, &regs);
    EXPECT_EQ(regs.bx, 0) << "no button stays held";
}

TEST_F(Console, AfterAHangUpEveryReadGivesEscAndNothingWaits)
{
    con_headless_mouse_buttons(3);
    con_script_key('a');
    con_script_mouse(1, 8, 8);
    con_script_hang_up();
    con_script_key('b');
    con_script_key('c');
    EXPECT_EQ(con_read_key(), 'a');
    EXPECT_EQ(con_failed(), con_failure::none);
    // Moves the clock to 7, so that the dead console's delay of 1000 can be seen to add nothing.
    con_delay(7);
    EXPECT_EQ(con_read_key(), 27) << "the left press, then the hang-up";
    EXPECT_EQ(con_failed(), con_failure::hung_up);
    expect_dead_answers(7);
    EXPECT_EQ(con_headless_pending(), 2u) << "nothing after the hang-up was read";

    // The failure outlives con_end, so that the program can ask why help
    // ended; a take clears it, and the device answers for itself again.
    con_end();
    EXPECT_EQ(con_failed(), con_failure::hung_up);
    expect_dead_answers(7);
    EXPECT_TRUE(con_take());
    EXPECT_EQ(con_failed(), con_failure::none);
    // con_take clears the recorded failure but not the hang-up itself, so the next read fails
    // again. Running out of memory, tested below, does end with a take.
    EXPECT_EQ(con_read_key(), 27) << "a terminal that hung up stays so";
    EXPECT_EQ(con_failed(), con_failure::hung_up);

    con_start_headless();
    EXPECT_EQ(con_failed(), con_failure::none);
    con_script_key('d');
    EXPECT_EQ(con_read_key(), 'd');
}

// A backend that cannot get memory (std::bad_alloc from any of its calls)
// leaves the console as a dead device until the next take; no exception
// leaves a console call.
TEST_F(Console, BackendOutOfMemoryIsADeadDeviceUntilTheNextTake)
{
    const struct {
        const char *what;
        void (*reach)();
    } calls[] = {
        {"read key", [] { EXPECT_EQ(con_read_key(), 27); }},
        {"key waiting", [] { EXPECT_FALSE(con_key_waiting()); }},
        {"key ready", [] { EXPECT_FALSE(con_key_ready()); }},
        {"wait for input", [] { con_wait_input(false); }},
        {"delay", [] { con_delay(3); }},
        {"mouse read",
         [] {
             con_registers regs{3, 0, 0, 0};
             con_interrupt(0x33, &regs);
             EXPECT_EQ(regs.bx, 0);
         }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.what);
        // A fresh start per row makes the call under test the one that meets the failure. The 'x'
        // queued behind it is the witness: it must stay pending while the device is dead and be
        // read after the take.
        con_start_headless();
        con_script_no_memory();
        con_script_key('x');
        EXPECT_NO_THROW(c.reach());
        EXPECT_EQ(con_failed(), con_failure::no_memory);
        expect_dead_answers(0);
        EXPECT_EQ(con_headless_pending(), 1u);
        EXPECT_TRUE(con_take());
        EXPECT_EQ(con_failed(), con_failure::none);
        EXPECT_EQ(con_read_key(), 'x') << "the device serves again after a take";
    }
}

TEST_F(Console, CursorShapeThroughVideoService)
{
    EXPECT_EQ(con_cursor_shape(), 0x0607);
    con_registers regs{0x0100, 0, 0x1900, 0};
    // Service 1 of interrupt 0x10 sets the cursor shape from cx.
    con_interrupt(0x10, &regs);
    EXPECT_EQ(con_cursor_shape(), 0x1900);
}

} // namespace
