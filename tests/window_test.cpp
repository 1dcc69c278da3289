// The pop-up window stack, labels, status line and message box, checked cell
// by cell on the headless console.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/library_reset.h"
#include "format/alloc.h"
#include "screen/console.h"
#include "screen/label.h"
#include "screen/window.h"
#include "screen/window_internal.h"

using namespace qs;

namespace {

// A cell is two bytes, character then attribute, and columns and rows count from 1: (1, 1) is byte
// 0 and (80, 25) is byte 3998. There is no range check, so callers must stay on the 80 x 25
// screen.
uint8_t char_at(int column, int row) { return con_screen_memory()[2 * ((row - 1) * 80 + column - 1)]; }
uint8_t attr_at(int column, int row) { return con_screen_memory()[2 * ((row - 1) * 80 + column - 1) + 1]; }

// The cells are read one after another in screen memory, so a text that passes column 80 would go
// on at column 1 of the next row.
std::string text_at(int column, int row, int length)
{
    std::string text;
    for (int i = 0; i < length; ++i)
        text += static_cast<char>(char_at(column + i, row));
    return text;
}

// Every cell different, and no attribute equal to the shadow's 7, so that
// a restored or shaded cell cannot pass by chance.
void fill_pattern()
{
    uint8_t *screen = con_screen_memory();
    // 2000 cells are 80 x 25. Characters run from '!' to 'z' and attributes from 0x20 to 0x2F, so
    // no cell holds a blank, a frame character or a window's colours. The pair of character and
    // attribute repeats only after 720 cells, which is nine rows, so a block put back a row or a
    // column off is noticed.
    for (int i = 0; i < 2000; ++i) {
        screen[2 * i] = static_cast<uint8_t>('!' + i % 90);
        screen[2 * i + 1] = static_cast<uint8_t>(0x20 | (i % 16));
    }
}

// The state that opening and closing a window can disturb. The cursor shape is kept twice, as the
// console has it and as the library remembers it, because the two differ for a hidden cursor:
// 0x1900 against 0.
struct console_snapshot {
    std::vector<uint8_t> cells;
    int attr, shape, library_shape;
    int left, top, right, bottom;
    int column, row;
};

console_snapshot snapshot()
{
    console_snapshot s;
    // A copy, not a pointer: the screen memory goes on changing after the snapshot is taken.
    s.cells.assign(con_screen_memory(), con_screen_memory() + con_screen_bytes);
    s.attr = con_attr();
    s.shape = con_cursor_shape();
    s.library_shape = win_cursor_shape();
    con_get_window(&s.left, &s.top, &s.right, &s.bottom);
    s.column = con_column();
    s.row = con_row();
    return s;
}

// EXPECT rather than ASSERT, so that one run reports each part of the state that differs. Tests in
// which the cursor position or the text window may change compare single fields instead of calling
// this.
void expect_same(const console_snapshot &a, const console_snapshot &b)
{
    EXPECT_EQ(a.cells, b.cells);
    EXPECT_EQ(a.attr, b.attr);
    EXPECT_EQ(a.shape, b.shape);
    EXPECT_EQ(a.library_shape, b.library_shape);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.bottom, b.bottom);
    EXPECT_EQ(a.column, b.column);
    EXPECT_EQ(a.row, b.row);
}

struct rect {
    int left, top, right, bottom;
    // Both ends belong to the rectangle, as with the coordinates given to win_open.
    bool holds(int c, int r) const { return c >= left && c <= right && r >= top && r <= bottom; }
};

// Every cell outside the given rectangles is as in before.
void expect_unchanged_outside(const console_snapshot &before, std::initializer_list<rect> changed)
{
    // Each cell of the screen is visited, so a stray write far from the window is found too. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            bool inside = false;
            for (const rect &x : changed)
                inside = inside || x.holds(c, r);
            if (inside)
                continue;
            int i = 2 * ((r - 1) * 80 + c - 1);
            ASSERT_EQ(char_at(c, r), before.cells[i]) << "cell " << c << "," << r;
            ASSERT_EQ(attr_at(c, r), before.cells[i + 1]) << "cell " << c << "," << r;
        }
}

// A framed window (frame and inside in one attribute) with its shadow, as the
// direct path draws it with the single-line style.
void expect_window(const console_snapshot &before, int left, int top, int right, int bottom, uint8_t attribute)
{
    // The before snapshot must date from before the window was opened, since the shadow keeps the
    // old characters. The window must also leave room for the shadow at right + 1 and bottom + 1,
    // or the reads below would pass the edge of the screen.
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            uint8_t expected = ' ';
            bool top_side = r == top, bottom_side = r == bottom;
            bool left_side = c == left, right_side = c == right;
            // Corners come before sides, because a corner cell also counts as part of two sides.
            if (top_side && left_side)
                expected = 0xDA;
            else if (top_side && right_side)
                expected = 0xBF;
            else if (bottom_side && left_side)
                expected = 0xC0;
            else if (bottom_side && right_side)
                expected = 0xD9;
            else if (top_side || bottom_side)
                expected = 0xC4;
            else if (left_side || right_side)
                expected = 0xB3;
            ASSERT_EQ(char_at(c, r), expected) << "cell " << c << "," << r;
            ASSERT_EQ(attr_at(c, r), attribute) << "cell " << c << "," << r;
        }
    // The shadow: grey on black over the characters that were there.
    for (int c = left + 1; c <= right + 1; ++c) {
        int i = 2 * ((bottom + 1 - 1) * 80 + c - 1);
        ASSERT_EQ(char_at(c, bottom + 1), before.cells[i]) << "shadow " << c;
        ASSERT_EQ(attr_at(c, bottom + 1), 7) << "shadow " << c;
    }
    for (int r = top + 1; r <= bottom; ++r) {
        int i = 2 * ((r - 1) * 80 + right + 1 - 1);
        ASSERT_EQ(char_at(right + 1, r), before.cells[i]) << "shadow row " << r;
        ASSERT_EQ(attr_at(right + 1, r), 7) << "shadow row " << r;
    }
}

// The library keeps its state between calls: window stack, explode setting, clock, status row,
// planned allocation failures. The reset before and after each test keeps one test's state out of
// the next.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { library_reset(); }
    void TearDown() override { library_reset(); }
};

TEST_F(WindowTest, HelpWindowSavesItsRectangleAndDrawsFrameInsideAndShadow)
{
    fill_pattern();
    con_set_attr(0x07);
    console_snapshot before = snapshot();

    // Colour 15 on background 1 gives attribute 0x1F, and the last argument asks for the covered
    // cells to be saved. The animation is off after a reset.
    win_open(5, 3, 74, 22, 15, 1, 1);

    const popup_window *w = win_top();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->left, 5);
    EXPECT_EQ(w->top, 3);
    // The outer edges include the shadow: 74 + 1 and 22 + 1. The width of 70 counts the frame, 74
    // - 5 + 1, while inner_rows leaves out both frame lines: 22 - 3 - 1 = 18.
    EXPECT_EQ(w->outer_right, 75);
    EXPECT_EQ(w->outer_bottom, 23);
    EXPECT_EQ(w->inner_rows, 18);
    EXPECT_EQ(w->width, 70);
    EXPECT_EQ(w->saved_attr, 0x07);
    EXPECT_EQ(w->saved_cursor, 0x0607);
    EXPECT_EQ(w->previous, nullptr);

    // The saved copy: 71 x 21 cells, 2982 bytes, row by row.
    ASSERT_NE(w->saved_cells, nullptr);
    std::vector<uint8_t> expected;
    for (int r = 3; r <= 23; ++r)
        for (int c = 5; c <= 75; ++c) {
            int i = 2 * ((r - 1) * 80 + c - 1);
            expected.push_back(before.cells[i]);
            expected.push_back(before.cells[i + 1]);
        }
    ASSERT_EQ(expected.size(), 2982u);
    EXPECT_EQ(std::vector<uint8_t>(w->saved_cells, w->saved_cells + 2982), expected);

    expect_window(before, 5, 3, 74, 22, 0x1F);
    expect_unchanged_outside(before, {{5, 3, 75, 23}});
    // The corners of the covered rectangle that the shadow leaves alone.
    EXPECT_EQ(attr_at(75, 3), before.cells[2 * (2 * 80 + 74) + 1]);
    EXPECT_EQ(attr_at(5, 23), before.cells[2 * (22 * 80 + 4) + 1]);

    int left, top, right, bottom;
    con_get_window(&left, &top, &right, &bottom);
    // The text window is the inside of the frame, one cell in on each side, so text written by the
    // console cannot run over the border.
    EXPECT_EQ((std::vector<int>{left, top, right, bottom}), (std::vector<int>{6, 4, 73, 21}));
    EXPECT_EQ(con_attr(), 0x1F);
    EXPECT_EQ(con_headless_clock(), 0u);

    // win_close returns the window that is on top afterwards, so null means that the stack is
    // empty.
    EXPECT_EQ(win_close(), nullptr);
    expect_same(snapshot(), before);
}

// The steps of the help window are the way of its farthest side: the right one goes from column 40
// to 74, which is 34. A 3 x 3 frame has no way to go but still counts one step, and a frame under
// three columns or rows counts none.
struct explode_case {
    rect frame;
    unsigned steps;
};

TEST_F(WindowTest, GrowingAnimationTakesItsStepsAndEndsAsTheDirectPath)
{
    const explode_case cases[] = {
        {{5, 3, 74, 22}, 34},                                              // the help window, from (38, 11)-(40, 13)
        {{10, 10, 12, 12}, 1},                                             // 3 x 3: the first outline is the frame
        {{10, 10, 13, 13}, 1}, {{10, 5, 20, 9}, 4}, {{30, 10, 50, 12}, 9}, // the message box of 17 characters
        {{10, 10, 11, 15}, 0},                                             // 2 columns wide: no animation
        {{10, 10, 30, 11}, 0},                                             // 2 rows high: no animation
    };
    for (const explode_case &x : cases) {
        SCOPED_TRACE(testing::Message() << x.frame.left << "," << x.frame.top << "-" << x.frame.right << ","
                                        << x.frame.bottom);
        // This also turns the animation off again and sets the clock to 0, which the direct run
        // needs after the animated run of the case before.
        library_reset();
        fill_pattern();
        win_open(x.frame.left, x.frame.top, x.frame.right, x.frame.bottom, 14, 2, 1);
        console_snapshot direct = snapshot();
        EXPECT_EQ(con_headless_clock(), 0u);

        // The window of the direct run is still open, so the state is cleared before the same
        // window is opened again with the animation.
        library_reset();
        fill_pattern();
        console_snapshot before = snapshot();
        EXPECT_EQ(win_set_explode(1), 1);
        win_open(x.frame.left, x.frame.top, x.frame.right, x.frame.bottom, 14, 2, 1);
        // Each step waits 5 ms on the headless clock, so the help window takes 5 x 34 = 170 ms
        // without any real delay.
        EXPECT_EQ(con_headless_clock(), 5u * x.steps);
        console_snapshot grown = snapshot();
        EXPECT_EQ(grown.cells, direct.cells);
        EXPECT_EQ(grown.attr, direct.attr);
        EXPECT_EQ(grown.left, direct.left);
        EXPECT_EQ(grown.right, direct.right);
        win_close();
        // The saved cells must come from before the first outline. A copy taken later would bring
        // parts of the animation back on closing.
        expect_same(snapshot(), before);
    }
}

TEST_F(WindowTest, AnimationEndsOnTheFrameStyleItIsGiven)
{
    fill_pattern();
    // Called directly, the animation draws on the screen without putting a window on the stack, so
    // there is nothing to close here.
    win_explode(10, 5, 20, 9, win_frame_double);
    EXPECT_EQ(con_headless_clock(), 5u * 4);
    EXPECT_EQ(char_at(10, 5), 0xC9);
    EXPECT_EQ(char_at(20, 5), 0xBB);
    EXPECT_EQ(char_at(10, 9), 0xC8);
    EXPECT_EQ(char_at(20, 9), 0xBC);
    EXPECT_EQ(char_at(15, 5), 0xCD);
    EXPECT_EQ(char_at(10, 7), 0xBA);
    EXPECT_EQ(char_at(15, 7), ' ');
    // Opening a window draws the single line, growing or not.
    for (int explode : {1, 0}) {
        SCOPED_TRACE(explode);
        win_set_explode(explode);
        // The double frame drawn above must not carry over: the style belongs to the one call and
        // is not kept as a setting.
        win_open(30, 5, 40, 9, 15, 0, 1);
        EXPECT_EQ(char_at(30, 5), 0xDA);
        EXPECT_EQ(char_at(35, 5), 0xC4);
        win_close();
    }
}

TEST_F(WindowTest, FrameStylesGiveTheirCharacters)
{
    // Styles 1 and 2 choose the single and double line sets. The two larger values tried here are
    // themselves the character, used for corners and sides alike.
    struct style_case {
        int style;
        uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
    };
    const style_case cases[] = {
        {1, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
        {2, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
        {'*', '*', '*', '*', '*', '*', '*'},
        {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
    };
    for (const style_case &x : cases) {
        SCOPED_TRACE(x.style);
        library_reset();
        // win_draw_frame takes no colours; it draws in the console's current attribute, which is
        // checked at two corners below.
        con_set_attr(0x4E);
        win_draw_frame(2, 2, 6, 5, x.style);
        EXPECT_EQ(char_at(2, 2), x.top_left);
        EXPECT_EQ(char_at(6, 2), x.top_right);
        EXPECT_EQ(char_at(2, 5), x.bottom_left);
        EXPECT_EQ(char_at(6, 5), x.bottom_right);
        for (int c = 3; c <= 5; ++c) {
            EXPECT_EQ(char_at(c, 2), x.horizontal);
            EXPECT_EQ(char_at(c, 5), x.horizontal);
        }
        for (int r = 3; r <= 4; ++r) {
            EXPECT_EQ(char_at(2, r), x.vertical);
            EXPECT_EQ(char_at(6, r), x.vertical);
            EXPECT_EQ(char_at(3, r), ' ');
        }
        EXPECT_EQ(attr_at(2, 2), 0x4E);
        EXPECT_EQ(attr_at(6, 5), 0x4E);
    }
}

TEST_F(WindowTest, WindowPastColumn78OrRow23IsMovedAsAWhole)
{
    fill_pattern();
    console_snapshot before = snapshot();
    // With the shadow this window would reach column 80 and row 25. The limits are 78 and 23, so
    // it moves two left and two up, from (70, 20) to (68, 18), and keeps its size of 10 x 5.
    win_open(70, 20, 79, 24, 15, 1, 1);
    const popup_window *w = win_top();
    EXPECT_EQ(w->left, 68);
    EXPECT_EQ(w->top, 18);
    EXPECT_EQ(w->outer_right, 78);
    EXPECT_EQ(w->outer_bottom, 23);
    EXPECT_EQ(w->width, 10);
    EXPECT_EQ(w->inner_rows, 3);
    expect_window(before, 68, 18, 77, 22, 0x1F);
    // Columns 79 and 80 and rows 24 and 25 are never covered.
    expect_unchanged_outside(before, {{68, 18, 78, 23}});
    win_close();
    expect_same(snapshot(), before);
}

TEST_F(WindowTest, WindowLargerThanTheScreenTouchesOnlyExistingCells)
{
    fill_pattern();
    console_snapshot before = snapshot();
    win_set_explode(1);
    // With the shadow the window ends at column 81 and row 26, so it moves three cells left and
    // up, to (-2, -2). The top and left sides then lie off the screen, and saving, animation,
    // drawing and restoring must all skip cells that do not exist.
    win_open(1, 1, 80, 25, 15, 1, 1);
    const popup_window *w = win_top();
    EXPECT_EQ(w->left, -2);
    EXPECT_EQ(w->top, -2);
    EXPECT_EQ(w->outer_right, 78);
    EXPECT_EQ(w->outer_bottom, 23);
    // The frame's right and bottom sides are on the screen; the rest of the
    // covered cells are inside.
    EXPECT_EQ(char_at(77, 22), 0xD9);
    EXPECT_EQ(char_at(77, 5), 0xB3);
    EXPECT_EQ(char_at(5, 22), 0xC4);
    EXPECT_EQ(char_at(1, 1), ' ');
    EXPECT_EQ(attr_at(1, 1), 0x1F);
    EXPECT_EQ(attr_at(78, 23), 7);
    expect_unchanged_outside(before, {{1, 1, 78, 23}});
    // The text window is the part of the inside on the screen.
    int left, top, right, bottom;
    con_get_window(&left, &top, &right, &bottom);
    // The inside runs from (-1, -1) to (76, 21); its start is raised to 1 in both directions.
    EXPECT_EQ((std::vector<int>{left, top, right, bottom}), (std::vector<int>{1, 1, 76, 21}));
    win_close();
    expect_same(snapshot(), before);
}

TEST_F(WindowTest, UnsavedWindowLeavesItsCellsButRestoresTheRest)
{
    win_init(0, 0); // a host starts the library before it sets its own shape
    fill_pattern();
    con_set_attr(0x30);
    win_set_cursor(0x0007);
    con_window(2, 2, 40, 12);
    console_snapshot before = snapshot();

    // The 0 at the end asks for no saved copy. Text colour 14 on background 4 gives the attribute
    // 0x4E that is expected below.
    win_open(10, 5, 30, 10, 14, 4, 0);
    EXPECT_EQ(win_top()->saved_cells, nullptr);
    console_snapshot open = snapshot();
    win_close();
    console_snapshot after = snapshot();
    // Without a saved copy closing writes no cell, so frame and shadow both stay on the screen.
    EXPECT_EQ(after.cells, open.cells);
    expect_window(before, 10, 5, 30, 10, 0x4E);
    EXPECT_EQ(after.attr, 0x30);
    EXPECT_EQ(after.shape, 0x0007);
    // Closing the last window gives the whole screen back as text window.
    EXPECT_EQ((std::vector<int>{after.left, after.top, after.right, after.bottom}), (std::vector<int>{1, 1, 80, 25}));
}

TEST_F(WindowTest, SaveBufferThatCannotBeHadOpensTheWindowUnsaved)
{
    fill_pattern();
    console_snapshot before = snapshot();
    alloc_fail_after(1); // the record is had, the save buffer is not
    // A missing save buffer does not refuse the window: it opens just as if no copy had been asked
    // for.
    win_open(10, 5, 30, 10, 14, 4, 1);
    ASSERT_NE(win_top(), nullptr);
    EXPECT_EQ(win_top()->saved_cells, nullptr);
    expect_window(before, 10, 5, 30, 10, 0x4E);
    win_close();
    expect_window(before, 10, 5, 30, 10, 0x4E);
    // The attribute is kept in the record and not in the buffer, so it still comes back.
    EXPECT_EQ(con_attr(), before.attr);
}

TEST_F(WindowTest, RecordThatCannotBeHadChangesNothing)
{
    fill_pattern();
    win_open(5, 3, 74, 22, 15, 1, 1);
    console_snapshot before = snapshot();
    const popup_window *top = win_top();
    alloc_fail_after(0);
    win_open(10, 5, 30, 10, 14, 4, 1);
    EXPECT_EQ(win_top(), top);
    // The record has to be had before the library draws or changes anything; otherwise this
    // failure would leave a half-opened window.
    expect_same(snapshot(), before);
}

TEST_F(WindowTest, NestedWindowsClosedInTurnLeaveEverythingAsBefore)
{
    win_init(0, 0);
    fill_pattern();
    con_set_attr(0x2E);
    win_set_cursor(0x0007);
    con_window(1, 1, 80, 25);
    con_goto(12, 7);
    console_snapshot before = snapshot();

    win_set_explode(1);
    win_open(5, 3, 74, 22, 15, 1, 1);
    con_write("some text inside");
    // 0 hides the cursor. The next window must remember this 0 and not the 0x1900 that the console
    // holds, so that closing it hides the cursor again.
    win_set_cursor(0);
    console_snapshot first = snapshot();

    win_open(20, 8, 60, 16, 14, 4, 1);
    EXPECT_EQ(win_top()->previous->left, 5);
    EXPECT_EQ(win_top()->saved_cursor, 0);
    con_write("more");
    win_set_cursor(0x0D0E);

    // Not null, because the first window is still open and is on top again.
    EXPECT_NE(win_close(), nullptr);
    console_snapshot after_second = snapshot();
    EXPECT_EQ(after_second.cells, first.cells);
    EXPECT_EQ(after_second.attr, first.attr);
    EXPECT_EQ(after_second.shape, 0x1900); // hidden, as it was
    EXPECT_EQ(after_second.library_shape, 0);
    // The text window is that of the first window, which is the inside of its frame.
    EXPECT_EQ((std::vector<int>{after_second.left, after_second.top, after_second.right, after_second.bottom}),
              (std::vector<int>{6, 4, 73, 21}));

    EXPECT_EQ(win_close(), nullptr);
    console_snapshot after_first = snapshot();
    // The fields are compared one by one because the cursor position, set to (12, 7) at the start,
    // is not part of what is checked here.
    EXPECT_EQ(after_first.cells, before.cells);
    EXPECT_EQ(after_first.attr, before.attr);
    EXPECT_EQ(after_first.shape, before.shape);
    EXPECT_EQ(after_first.library_shape, before.library_shape);
    EXPECT_EQ((std::vector<int>{after_first.left, after_first.top, after_first.right, after_first.bottom}),
              (std::vector<int>{1, 1, 80, 25}));

    // A close with nothing open changes nothing.
    console_snapshot empty = snapshot();
    EXPECT_EQ(win_close(), nullptr);
    expect_same(snapshot(), empty);
}

TEST_F(WindowTest, TinyWindowsOpenWithoutAnimationAndCloseCleanly)
{
    // Each of these is under three columns wide or three rows high, which is too small for the
    // first outline of the animation.
    const rect frames[] = {{10, 10, 10, 10}, {10, 10, 11, 11}, {10, 10, 11, 14}, {10, 10, 20, 11}};
    for (const rect &f : frames) {
        SCOPED_TRACE(testing::Message() << f.right - f.left + 1 << " x " << f.bottom - f.top + 1);
        library_reset();
        fill_pattern();
        console_snapshot before = snapshot();
        win_set_explode(1);
        win_open(f.left, f.top, f.right, f.bottom, 15, 1, 1);
        EXPECT_EQ(con_headless_clock(), 0u);
        // In a frame of one cell all four corners fall together, and the bottom right one is what
        // remains to be seen.
        EXPECT_EQ(char_at(f.right, f.bottom), 0xD9);
        EXPECT_EQ(attr_at(f.right + 1, f.bottom + 1), 7);
        expect_unchanged_outside(before, {{f.left, f.top, f.right + 1, f.bottom + 1}});
        win_close();
        expect_same(snapshot(), before);
    }
}

TEST_F(WindowTest, FirstPutCharSetsTheUnderlineCursorAndWritesTheLastCellWithoutScrolling)
{
    // Video service 0x10 with function 1 sets the cursor shape from the third register. The host
    // thus has a shape of its own that the library has not been told about.
    con_registers regs = {0x0100, 0, 0x0D0E, 0};
    con_interrupt(0x10, &regs);
    fill_pattern();
    con_set_attr(0x5E);
    console_snapshot before = snapshot();

    // As the first call into the library this also starts it, which replaces the host's shape by
    // 0x0607. Writing the last cell as ordinary console output could scroll the screen, and the
    // check of all other cells would show that.
    win_put_char(' ', 25, 80);

    EXPECT_EQ(con_cursor_shape(), 0x0607);
    EXPECT_EQ(char_at(80, 25), ' ');
    EXPECT_EQ(attr_at(80, 25), 0x5E);
    expect_unchanged_outside(before, {{80, 25, 80, 25}});
    EXPECT_EQ(con_column(), before.column);
    EXPECT_EQ(con_row(), before.row);

    // Row before column.
    win_put_char('x', 2, 7);
    EXPECT_EQ(char_at(7, 2), 'x');
}

TEST_F(WindowTest, PutCharOffTheScreenWritesNothing)
{
    fill_pattern();
    console_snapshot before = snapshot();
    // Pairs of row and column just past the edges and corners. Without a check on both, row 1
    // column 81 would land on row 2 column 1, and row 26 would lie behind the screen memory.
    const int positions[][2] = {{0, 1}, {1, 0}, {26, 1}, {1, 81}, {-1, -1}, {25, 81}, {26, 80}, {0, 80}};
    for (const auto &p : positions)
        win_put_char('#', p[0], p[1]);
    EXPECT_EQ(snapshot().cells, before.cells);
}

TEST_F(WindowTest, InitWithWindowsOpenForgetsThemWithoutRestoring)
{
    fill_pattern();
    win_open(5, 3, 74, 22, 15, 1, 1);
    win_open(20, 8, 60, 16, 14, 4, 1);
    console_snapshot open = snapshot();
    // With 0 as fill character the screen is left as it is. The windows are dropped from the
    // stack, so their saved cells do not come back, and the text window becomes the whole screen.
    win_init(0, 0);
    EXPECT_EQ(win_top(), nullptr);
    console_snapshot after = snapshot();
    EXPECT_EQ(after.cells, open.cells);
    EXPECT_EQ((std::vector<int>{after.left, after.top, after.right, after.bottom}), (std::vector<int>{1, 1, 80, 25}));
    EXPECT_EQ(win_close(), nullptr);
    EXPECT_EQ(snapshot().cells, open.cells);

    // With a fill character the whole screen is painted, first argument as attribute and second as
    // character.
    win_init(0x1E, 0xB0);
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            ASSERT_EQ(char_at(c, r), 0xB0);
            ASSERT_EQ(attr_at(c, r), 0x1E);
        }
    EXPECT_EQ(con_cursor_shape(), 0x0607);
}

TEST_F(WindowTest, FirstInitKeepsTheHostsTextWindow)
{
    con_window(10, 5, 30, 8);
    // With no window open there is no text window of the library's to undo, so the host's own
    // stays.
    win_init(0, 0);
    int left, top, right, bottom;
    con_get_window(&left, &top, &right, &bottom);
    EXPECT_EQ((std::vector<int>{left, top, right, bottom}), (std::vector<int>{10, 5, 30, 8}));
}

TEST_F(WindowTest, CursorShapeGoesThroughTheVideoService)
{
    win_set_cursor(0x0007);
    EXPECT_EQ(con_cursor_shape(), 0x0007);
    EXPECT_EQ(win_cursor_shape(), 0x0007);
    win_set_cursor(0);
    EXPECT_EQ(con_cursor_shape(), 0x1900);
    EXPECT_EQ(win_cursor_shape(), 0);
}

TEST_F(WindowTest, TitleAndFooterLandOnTheFrameLines)
{
    fill_pattern();
    win_open(5, 3, 74, 22, 15, 1, 1);
    con_set_attr(0x1E);
    console_snapshot before = snapshot();

    // The frame is 70 wide and the title 6, which leaves 32 cells on each side: 5 + 32 = 37.
    // Labels take the current attribute 0x1E, not the window's 0x1F.
    win_title(" Help ");
    EXPECT_EQ(text_at(37, 3, 6), " Help ");
    for (int c = 37; c <= 42; ++c)
        EXPECT_EQ(attr_at(c, 3), 0x1E);
    EXPECT_EQ(char_at(36, 3), 0xC4);
    EXPECT_EQ(char_at(43, 3), 0xC4);

    // The footer is set to the right and leaves one line cell before the corner at column 74, so
    // its 11 characters fill columns 62 to 72.
    win_footer("Page 1 of 2");
    EXPECT_EQ(text_at(62, 22, 11), "Page 1 of 2");
    EXPECT_EQ(attr_at(72, 22), 0x1E);
    EXPECT_EQ(char_at(61, 22), 0xC4);
    EXPECT_EQ(char_at(73, 22), 0xC4);
    EXPECT_EQ(char_at(74, 22), 0xD9);
    expect_unchanged_outside(before, {{37, 3, 42, 3}, {62, 22, 72, 22}});

    // A shorter footer erases nothing.
    win_footer("End");
    EXPECT_EQ(text_at(62, 22, 11), "Page 1 oEnd");

    // Odd free room: the extra cell on the right.
    win_title("Odd");
    EXPECT_EQ(text_at(38, 3, 3), "Odd");
    EXPECT_EQ(con_column(), before.column);
    EXPECT_EQ(con_row(), before.row);
}

TEST_F(WindowTest, LabelsTooLongKeepBetweenTheCorners)
{
    fill_pattern();
    win_open(10, 5, 19, 9, 15, 1, 1); // width 10: 8 cells between the corners
    console_snapshot before = snapshot();
    win_title("ABCDEFGHIJKLMNOP");
    EXPECT_EQ(text_at(11, 5, 8), "ABCDEFGH");
    // The footer holds one character less than the title, because the line cell before the right
    // corner stays free for any length.
    win_footer("abcdefghijklmnop");
    EXPECT_EQ(text_at(11, 9, 7), "abcdefg");
    EXPECT_EQ(char_at(18, 9), 0xC4);
    expect_unchanged_outside(before, {{11, 5, 18, 5}, {11, 9, 17, 9}});
}

TEST_F(WindowTest, WriteAtGoesOnAtTheNextRowAndStopsAtTheLastCell)
{
    fill_pattern();
    win_open(60, 21, 70, 23, 15, 1, 1); // moved up to rows 20 to 22
    ASSERT_EQ(win_top()->top, 20);
    con_set_attr(0x70);
    // Positions count from the frame's corner (60, 20) as 1, 1, so column 20 is 60 + 20 - 1 = 79
    // and row 2 is 21. The text is bound neither by the frame nor by the text window, and after
    // column 80 it goes on at column 1 of the next row.
    win_write_at(20, 2, "abcd"); // screen (79, 21)
    EXPECT_EQ(text_at(79, 21, 2), "ab");
    EXPECT_EQ(text_at(1, 22, 2), "cd");
    EXPECT_EQ(attr_at(2, 22), 0x70);

    console_snapshot before = snapshot();
    win_write_at(20, 6, "wxyz"); // screen (79, 25): the last two go nowhere
    EXPECT_EQ(text_at(79, 25, 2), "wx");
    expect_unchanged_outside(before, {{79, 25, 80, 25}});

    before = snapshot();
    // The first character belongs to column 60 - 70 - 1 = -11. The twelve that fall before column
    // 1 are skipped but still counted, so 'C' lands on column 1.
    win_write_at(-70, 1, "0123456789ABCDE"); // screen columns -11 to 3 of row 20
    EXPECT_EQ(text_at(1, 20, 3), "CDE");
    expect_unchanged_outside(before, {{1, 20, 3, 20}});
}

TEST_F(WindowTest, LabelsWithNoWindowDoNothing)
{
    fill_pattern();
    console_snapshot before = snapshot();
    win_write_at(1, 1, "text");
    win_title("title");
    win_footer("footer");
    expect_same(snapshot(), before);
}

// The message box closes before win_message returns. A save buffer that
// cannot be had leaves the box on the screen after it closed, so that what
// it showed can be read back.
void message_left_on_screen(const char *text)
{
    // One allocation succeeds, the record, and the next one fails. The -1 afterwards ends the
    // planned failures, so that the calling test can allocate again.
    alloc_fail_after(1);
    win_message(0, 10, text);
    alloc_fail_after(-1);
}

TEST_F(WindowTest, MessageBoxShowsCentredWithShadowForOneSecond)
{
    fill_pattern();
    con_set_attr(0x17);
    console_snapshot before = snapshot();
    message_left_on_screen("No Help Available");

    // The box is the text plus four columns, 17 + 4 = 21, and starts at 40 - 21 / 2 = 30 in whole
    // numbers. It ends at column 50 and row 12, and the shadow adds column 51 and row 13.
    expect_unchanged_outside(before, {{30, 10, 51, 13}});
    EXPECT_EQ(char_at(30, 10), 0xDA);
    EXPECT_EQ(char_at(50, 10), 0xBF);
    EXPECT_EQ(char_at(30, 12), 0xC0);
    EXPECT_EQ(char_at(50, 12), 0xD9);
    EXPECT_EQ(char_at(30, 11), 0xB3);
    EXPECT_EQ(char_at(50, 11), 0xB3);
    EXPECT_EQ(char_at(31, 11), ' ');
    EXPECT_EQ(text_at(32, 11, 17), "No Help Available");
    EXPECT_EQ(char_at(49, 11), ' ');
    for (int c = 30; c <= 50; ++c)
        for (int r = 10; r <= 12; ++r)
            ASSERT_EQ(attr_at(c, r), 0x4E) << c << "," << r;
    for (int r = 11; r <= 13; ++r)
        EXPECT_EQ(attr_at(51, r), 7) << r;
    for (int c = 31; c <= 51; ++c)
        EXPECT_EQ(attr_at(c, 13), 7) << c;
    EXPECT_EQ(attr_at(30, 13), before.cells[2 * (12 * 80 + 29) + 1]);
    EXPECT_EQ(attr_at(51, 10), before.cells[2 * (9 * 80 + 50) + 1]);
    // The whole time is the wait for the reader. The animation is off here; switched on, its steps
    // would be added.
    EXPECT_EQ(con_headless_clock(), 1000u);
    EXPECT_EQ(con_attr(), 0x17);
    EXPECT_EQ(con_cursor_shape(), 0x0607);
}

TEST_F(WindowTest, MessageBoxPutsEverythingBackOverTheCallersWindow)
{
    fill_pattern();
    win_open(5, 3, 74, 22, 15, 1, 1);
    con_set_attr(0x1B);
    con_goto(4, 6);
    console_snapshot before = snapshot();
    const popup_window *caller = win_top();

    // The box has left the stack by the time the call returns, so the result is the caller's
    // window.
    EXPECT_EQ(win_message(0, 10, "No Help Available"), caller);
    EXPECT_EQ(con_headless_clock(), 1000u);
    console_snapshot after = snapshot();
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_EQ(after.attr, before.attr);
    EXPECT_EQ(after.shape, before.shape);
    EXPECT_EQ((std::vector<int>{after.left, after.top, after.right, after.bottom}),
              (std::vector<int>{before.left, before.top, before.right, before.bottom}));
}

TEST_F(WindowTest, MessageBoxThatCannotOpenShowsNothingAndWaitsForNothing)
{
    fill_pattern();
    win_open(5, 3, 74, 22, 15, 1, 1);
    console_snapshot before = snapshot();
    const popup_window *caller = win_top();
    alloc_fail_after(0);
    EXPECT_EQ(win_message(0, 10, "Unable to Allocate Table Space"), caller);
    EXPECT_EQ(win_top(), caller);
    // Without a window there is nothing to read, so the one second wait is skipped as well.
    EXPECT_EQ(con_headless_clock(), 0u);
    expect_same(snapshot(), before);
}

TEST_F(WindowTest, MessageTextsThatDoNotFitAreCutToTheScreen)
{
    struct message_case {
        std::size_t length;
        int box_left; // where the box lies after the clamp
        std::size_t shown;
    };
    const message_case cases[] = {
        {72, 2, 72},  // fits unmoved
        {73, 1, 73},  // moved one column left by the clamp
        {74, 1, 73},  // cut
        {200, 1, 73}, // cut
    };
    for (const message_case &x : cases) {
        SCOPED_TRACE(x.length);
        library_reset();
        fill_pattern();
        console_snapshot before = snapshot();
        std::string text;
        for (std::size_t i = 0; i < x.length; ++i)
            text += static_cast<char>('a' + i % 26);
        message_left_on_screen(text.c_str());
        // Two columns before the text and two after it: with 73 characters the right side is 1 +
        // 73 + 3 = 77.
        int right = x.box_left + static_cast<int>(x.shown) + 3;
        EXPECT_LE(right + 1, 78);
        EXPECT_EQ(char_at(x.box_left, 10), 0xDA);
        EXPECT_EQ(char_at(right, 12), 0xD9);
        EXPECT_EQ(text_at(x.box_left + 2, 11, static_cast<int>(x.shown)), text.substr(0, x.shown));
        expect_unchanged_outside(before, {{x.box_left, 10, right + 1, 13}});
    }
}

TEST_F(WindowTest, StatusLineOnRow25FillsTheRowWithoutScrolling)
{
    win_init(0, 0);
    fill_pattern();
    con_set_attr(0x07);
    con_goto(10, 4);
    win_set_cursor(0x0007);
    console_snapshot before = snapshot();

    EXPECT_EQ(win_status_row(25), 25);
    // On row 25 the text is centred: (80 - 5) / 2 gives 37 blanks before it and 38 after. The row
    // is filled up to its last cell, which must not scroll the screen.
    win_status("Ready");

    for (int c = 1; c <= 80; ++c)
        ASSERT_EQ(attr_at(c, 25), 0x5E) << c;
    EXPECT_EQ(text_at(38, 25, 5), "Ready");
    EXPECT_EQ(text_at(1, 25, 37), std::string(37, ' '));
    EXPECT_EQ(text_at(43, 25, 38), std::string(38, ' '));
    expect_unchanged_outside(before, {{1, 25, 80, 25}});
    console_snapshot after = snapshot();
    EXPECT_EQ(after.attr, before.attr);
    EXPECT_EQ(after.shape, before.shape);
    EXPECT_EQ(after.library_shape, before.library_shape);
    EXPECT_EQ(after.column, 10);
    EXPECT_EQ(after.row, 4);
}

TEST_F(WindowTest, StatusLineOnAnotherRowKeepsItsEndColumns)
{
    fill_pattern();
    win_open(5, 3, 74, 22, 15, 1, 1);
    con_set_attr(0x1E);
    con_goto(3, 5);
    console_snapshot before = snapshot();

    win_status_row(24);
    // On other rows the line leaves columns 1 and 80 alone, uses attribute 0x1B and starts its
    // text at column 3 after one blank. The row lies outside the open window's text window, which
    // must neither hold the line back nor be changed by it.
    win_status("Working");

    for (int c = 2; c <= 79; ++c)
        ASSERT_EQ(attr_at(c, 24), 0x1B) << c;
    EXPECT_EQ(text_at(2, 24, 1), " ");
    EXPECT_EQ(text_at(3, 24, 7), "Working");
    EXPECT_EQ(text_at(10, 24, 70), std::string(70, ' '));
    expect_unchanged_outside(before, {{2, 24, 79, 24}});
    console_snapshot after = snapshot();
    EXPECT_EQ(after.attr, before.attr);
    EXPECT_EQ(after.shape, before.shape);
    EXPECT_EQ((std::vector<int>{after.left, after.top, after.right, after.bottom}), (std::vector<int>{6, 4, 73, 21}));
    EXPECT_EQ(after.column, 3);
    EXPECT_EQ(after.row, 5);
}

TEST_F(WindowTest, StatusTextsTooLongStopBeforeColumn80)
{
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += static_cast<char>('A' + i % 26);

    fill_pattern();
    console_snapshot before = snapshot();
    // No row has been set since the reset, so this uses the default row, 25. The text stops at
    // column 79 and column 80 is filled with a blank.
    win_status(text.c_str());
    EXPECT_EQ(text_at(1, 25, 79), text.substr(0, 79));
    EXPECT_EQ(char_at(80, 25), ' ');
    expect_unchanged_outside(before, {{1, 25, 80, 25}});

    fill_pattern();
    before = snapshot();
    win_status_row(24);
    win_status(text.c_str());
    // The text starts at column 3 and the line ends at 79, which leaves room for 77 characters.
    EXPECT_EQ(text_at(3, 24, 77), text.substr(0, 77));
    expect_unchanged_outside(before, {{2, 24, 79, 24}});

    // A status row off the screen shows nothing.
    before = snapshot();
    // The bad row shows up only as a missing line: rows 26 and 0 both make win_status return
    // without writing or moving anything.
    win_status_row(26);
    win_status("x");
    win_status_row(0);
    win_status("x");
    expect_same(snapshot(), before);
}

} // namespace
