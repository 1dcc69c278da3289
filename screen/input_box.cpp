// The one-line input box. It keeps nothing between calls.
#include "screen/input_box.h"

#include <cstring>

#include "format/cp437.h"
#include "format/unicode_width.h"
#include "format/utf8.h"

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
// The characters of a field of characters as the page draws them (each
// with its zero-width characters); returns the columns they took.
static int draw_characters(const char *text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    std::size_t n = std::strlen(text);
    int columns = 0;
    while (n > 0) {
        utf8_step step = utf8_decode(p, n);
        std::size_t used = step.length;
        char32_t marks[2] = {};
        int mark_count = 0;
        while (used < n) {
            utf8_step next = utf8_decode(p + used, n - used);
            if (next.status != utf8_status::complete || !unicode_is_zero_width(next.code_point))
                break;
            if (mark_count < 2)
                marks[mark_count++] = next.code_point;
            used += next.length;
        }
        char32_t c = step.code_point;
        if (c < 0x80 && mark_count == 0)
            con_put_glyph(static_cast<int>(c));
        else
            con_put_char(c, marks, mark_count);
        columns += unicode_columns(c) == 2 ? 2 : 1;
        p += used;
        n -= used;
    }
    return columns;
}

static void draw_field(const input_box_request *r, int field_column)
{
    con_goto(field_column, 1);
    if (r->characters) {
        int columns = draw_characters(r->text);
        for (int i = columns; i < r->room; ++i)
            con_put_glyph(' ');
        con_goto(field_column + columns, 1);
        return;
    }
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

// The columns of a field of characters' text.
static int text_columns(const char *text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    std::size_t n = std::strlen(text);
    int columns = 0;
    while (n > 0) {
        utf8_step step = utf8_decode(p, n);
        if (step.status == utf8_status::complete && !unicode_is_zero_width(step.code_point))
            columns += unicode_columns(step.code_point) == 2 ? 2 : 1;
        p += step.length;
        n -= step.length;
    }
    return columns;
}

// Adds c to a field of characters; false when it does not fit, or is no
// character to type (a control, a bidirectional control, a zero-width
// character with none before it).
static bool add_character(const input_box_request *r, char32_t c)
{
    std::size_t length = std::strlen(r->text);
    if (unicode_is_control(c) || unicode_is_bidi_control(c) || c > 0x10FFFF)
        return false;
    bool zero_width = unicode_is_zero_width(c);
    if (zero_width && length == 0)
        return false;
    int width = zero_width ? 0 : unicode_columns(c) == 2 ? 2 : 1;
    char bytes[4];
    auto size = static_cast<std::size_t>(utf8_encode(c, bytes));
    if (text_columns(r->text) + width > r->room || length + size > static_cast<std::size_t>(r->bytes))
        return false;
    std::memcpy(r->text + length, bytes, size);
    r->text[length + size] = 0;
    return true;
}

// Deletes the last character of a field of characters with the zero-width
// characters after it.
static void delete_character(char *text)
{
    std::size_t length = std::strlen(text);
    while (length > 0) {
        std::size_t start = length - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        const auto *p = reinterpret_cast<const unsigned char *>(text + start);
        utf8_step step = utf8_decode(p, length - start);
        text[start] = 0;
        length = start;
        if (!(step.status == utf8_status::complete && unicode_is_zero_width(step.code_point)))
            break;
    }
}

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
    bool asked = con_wants_chars();
    if (r->characters)
        con_want_chars(true);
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
        if (r->characters && ((extended && key == input_char) || (!extended && typable(key)))) {
            char32_t c = extended ? con_typed_char() : key < 128 ? static_cast<char32_t>(key) : cp437_unicode(key);
            if (!c || !add_character(r, c))
                refuse(r);
        } else if (r->characters && !extended && key == input_backspace && length > 0) {
            delete_character(r->text);
        } else if (extended) {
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
    con_want_chars(asked);
    win_close();
    return entered;
}

} // namespace qs
