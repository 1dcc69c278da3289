// The key bar: one table row per key. Adding a key to the bar is adding a row
// here (and acting on its key code in the navigation loop, if it is new).
#include "engine/key_bar.h"

#include <cstring>
#include <string_view>

#include "engine/display.h"
#include "engine/help.h"
#include "screen/console.h"
#include "screen/keys.h"
#include "screen/window.h"
#include "screen/zones.h"

namespace qs {

namespace {

struct bar_key {
    const char *name;        // drawn in the key colour
    const char *description; // drawn in the description colour, right after the name
    const char *zone_label;  // the hot zone over name and description
    int key;                 // the key code a click on the zone stands for
    // Where the zone goes in the order the zones are added. Hits do not
    // depend on it (the bar's zones never overlap); it keeps the zone list as
    // the display has always built it.
    int zone_rank;
};

constexpr bar_key bar_keys[] = {
    {"Alt/F1", " Prev Topic", "AltF1", input_alt_f1, 0},
    {"\x18\x19\x1B\x1A-", "Pick Topic", "PICK", input_down, 2},
    {"<\xC4\xD9-", "Go To Topic", "RET", input_enter, 1},
    {"ESC-", "Exit QUILLSCOPE", "ESC", input_esc, 3},
};
constexpr int bar_key_count = sizeof bar_keys / sizeof bar_keys[0];

// Between two keys, in the description colour.
constexpr std::string_view gap = "  ";

// Columns taken by key i, its name and description.
constexpr int key_width(int i)
{
    return static_cast<int>(std::string_view(bar_keys[i].name).size() +
                            std::string_view(bar_keys[i].description).size());
}

// The column where key i begins.
constexpr int key_column(int i)
{
    int column = display_key_bar_column;
    for (int k = 0; k < i; ++k)
        column += key_width(k) + static_cast<int>(gap.size());
    return column;
}

static_assert(key_column(bar_key_count - 1) + key_width(bar_key_count - 1) - 1 <= con_columns,
              "the key bar must fit its row");

} // namespace

// Draws text from column on; returns the column after it.
static int draw_text(std::string_view text, int column, int color)
{
    con_text_color(color);
    for (char c : text)
        win_put_char(static_cast<uint8_t>(c), display_key_bar_row, column++);
    return column;
}

void key_bar_draw()
{
    const display_colors &c = help_colors();
    con_set_attr(display_attribute(c.bar_bg, c.bar_text_fg));
    for (int column = 1; column <= con_columns; ++column)
        win_put_char(' ', display_key_bar_row, column);
    int column = display_key_bar_column;
    for (int i = 0; i < bar_key_count; ++i) {
        if (i > 0)
            column = draw_text(gap, column, c.bar_text_fg);
        column = draw_text(bar_keys[i].name, column, c.bar_key_fg);
        column = draw_text(bar_keys[i].description, column, c.bar_text_fg);
    }
}

bool key_bar_add_zones()
{
    bool all = true;
    for (int rank = 0; rank < bar_key_count; ++rank)
        for (int i = 0; i < bar_key_count; ++i)
            if (bar_keys[i].zone_rank == rank &&
                !zone_add(bar_keys[i].zone_label, key_column(i), key_column(i) + key_width(i) - 1, display_key_bar_row,
                          display_key_bar_row))
                all = false;
    return all;
}

int key_bar_key(const char *label)
{
    for (const bar_key &k : bar_keys)
        if (std::strcmp(label, k.zone_label) == 0)
            return k.key;
    return input_none;
}

} // namespace qs
