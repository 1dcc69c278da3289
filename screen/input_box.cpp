// The one-line input box. It keeps nothing between calls.
#include "screen/input_box.h"

#include <cstring>

#include "screen/console.h"
#include "screen/keys.h"
#include "screen/mouse.h"
#include "screen/window.h"

namespace qs {

namespace {

// The message box's colours: yellow on red.
constexpr int box_frame_colour = 14;
constexpr int box_background = 4;
constexpr int box_row = 10;
constexpr int underline_cursor = 0x0607;

} // namespace

// The field from column field_column of the box's one row: the text, blanks
// up to room, and the cursor after the last character. The field never
// reaches the row's last column, where output would wrap and scroll.
static void draw_field(const input_box_request *r, int field_column)
{
    con_goto(field_column, 1);
    std::size_t length = std::strlen(r->text);
    for (int i = 0; i < r->room; ++i)
        con_put_glyph(i < static_cast<int>(length) ? static_cast<uint8_t>(r->text[i]) : ' ');
    con_goto(field_column + static_cast<int>(length), 1);
}

static void refuse(const input_box_request *r)
{
    if (r->refuse)
        r->refuse();
}

// Character bytes the field takes: printable ASCII and the code page 437
// characters from 128 on.
static bool typable(int key) { return (key >= 32 && key < 127) || (key >= 128 && key <= 255); }

bool input_box(const input_box_request *r)
{
    r->text[0] = 0;
    int prompt_length = static_cast<int>(std::strlen(r->prompt));
    // One blank each side, the prompt, a blank, the field and the cursor's cell.
    int inside = 1 + prompt_length + 1 + r->room + 1 + 1;
    int left = 40 - (inside + 2) / 2;
    popup_window *below = win_top();
    win_open(left, box_row, left + inside + 1, box_row + 2, box_frame_colour, box_background, 1);
    if (win_top() == below)
        return false;
    con_goto(2, 1);
    con_write(r->prompt);
    int field_column = 2 + prompt_length + 1;
    win_set_cursor(underline_cursor);
    bool entered = false;
    for (;;) {
        draw_field(r, field_column);
        if (mouse_in_use())
            mouse_show();
        int key;
        bool extended;
        while ((key = input_next(&extended)) == input_none) {
        }
        if (mouse_in_use())
            mouse_hide();
        std::size_t length = std::strlen(r->text);
        if (extended) {
            refuse(r);
        } else if (key == input_enter) {
            entered = true;
            break;
        } else if (key == input_esc) {
            break;
        } else if (key == input_backspace) {
            if (length == 0)
                refuse(r);
            else
                r->text[length - 1] = 0;
        } else if (key == input_tab) {
            if (!r->complete || !r->complete(r->text, r->room))
                refuse(r);
        } else if (typable(key) && length < static_cast<std::size_t>(r->room)) {
            r->text[length] = static_cast<char>(key);
            r->text[length + 1] = 0;
        } else {
            refuse(r);
        }
    }
    win_close();
    return entered;
}

} // namespace qs
