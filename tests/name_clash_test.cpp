// A host that includes a terminal library's headers before the system's own,
// and defines functions with the system's internal names, must compile and
// link: curses declares color_set and beep, term.h defines macros such as
// key_up, lines and columns, and a host may have its own input_get.
#include <ncurses.h>
#include <term.h>

#include <gtest/gtest.h>

#include "engine/help.h"
#include "engine/page.h"
#include "engine/reader.h"
#include "quillscope.h"
#include "screen/console.h"
#include "screen/keys.h"
#include "screen/label.h"
#include "screen/mouse.h"
#include "screen/window.h"
#include "screen/zones.h"

// The host's own functions, named as the library's internal ones are.
int input_get() { return -1; }
bool term_open() { return false; }
void win_open(int) {}
void con_clear(int) {}
int help_show(const char *) { return -2; }

TEST(NameClash, HostAndLibraryNamesStayApart)
{
    qs::con_start_headless();
    EXPECT_EQ(::help_show("INDEX"), -2);
    EXPECT_EQ(qs::help_show("INDEX"), qs::help_result::no_file); // "No Help File", then back
    EXPECT_EQ(::input_get(), -1);
    EXPECT_EQ(qs::input_up, 200);
    EXPECT_EQ(qs_show("INDEX"), QS_NO_FILE);
}
