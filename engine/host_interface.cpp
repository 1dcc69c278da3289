// The public C interface (include/quillscope.h) over the help engine: qs_
// names with result codes a host can act on. The only names the shared
// library exports.
#include "quillscope.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/help.h"

#include "engine/language.h"
#include "engine/library_reset.h"
#include "engine/page.h"
#include "engine/reader.h"
#include "format/markup.h"
#include "screen/console.h"
#include "screen/guest.h"
#include "screen/mouse.h"
#include "screen/placement.h"
#include "screen/terminal.h"
#include "screen/window.h"
#include "screen/zones.h"

namespace qs {
namespace {

// The version as one string, from the numbers in the header.
#define QS_STRINGIFY_(x) #x
#define QS_STRINGIFY(x) QS_STRINGIFY_(x)
constexpr const char version_text[] =
    QS_STRINGIFY(QS_VERSION_MAJOR) "." QS_STRINGIFY(QS_VERSION_MINOR) "." QS_STRINGIFY(QS_VERSION_PATCH);
#undef QS_STRINGIFY
#undef QS_STRINGIFY_

// What the host asked for between shows: applied when help is shown, since
// the library holds no terminal until then.
struct host_state {
    bool use_mouse = false;
    int cursor_shape = -1; // -1: none asked for
};

host_state host;

// The public cell's values are the writer's own.
static_assert(QS_COLOR_DEFAULT == int{term_color_default} && QS_COLOR_16 == int{term_color_16} &&
              QS_COLOR_256 == int{term_color_256} && QS_COLOR_RGB == int{term_color_rgb});
static_assert(QS_BOLD == term_bold && QS_UNDERLINE == term_underline && QS_REVERSE == term_reverse);
static_assert(QS_MODE_MOUSE == guest_mouse && QS_MODE_MOUSE_DRAG == guest_mouse_drag &&
              QS_MODE_MOUSE_MOTION == guest_mouse_motion && QS_MODE_MOUSE_SGR == guest_mouse_sgr &&
              QS_MODE_APP_CURSOR == guest_app_cursor && QS_MODE_BRACKETED_PASTE == guest_bracketed_paste &&
              QS_MODE_KITTY_KEYS == guest_kitty_keys && QS_MODE_CURSOR_HIDDEN == guest_cursor_hidden);

// The public code for an engine result.
int public_result(help_result result)
{
    switch (result) {
    case help_result::ok:
        return QS_OK;
    case help_result::cannot_open:
        return QS_CANNOT_OPEN;
    case help_result::damaged:
    case help_result::broken:
        return QS_DAMAGED;
    case help_result::no_memory:
    case help_result::no_zone_memory:
        return QS_NO_MEMORY;
    case help_result::no_file:
        return QS_NO_FILE;
    case help_result::no_topic:
        return QS_NO_TOPIC;
    case help_result::no_terminal:
        return QS_NO_TERMINAL;
    }
    return QS_NO_MEMORY;
}

// What a show leaves behind that the host does not keep: the mouse, the
// hot zones, and the windows and links of a display that an exception cut
// short (windows above below are closed).
void end_show(popup_window *below)
{
    while (win_top() && win_top() != below)
        win_close();
    link_list_free();
    if (mouse_in_use()) {
        zone_clear();
        mouse_stop();
    }
}

// Shows topic with the terminal taken; gives back what the show set up.
// Screen memory comes back whole even when a window found no room to save
// what it covered.
int show_taken(const char *topic)
{
    uint8_t screen[con_screen_bytes];
    std::memcpy(screen, con_screen_memory(), sizeof screen);
    // The glyphs beside it: one show at a time, so one copy serves.
    static con_glyph glyphs[con_columns * con_rows];
    std::memcpy(glyphs, con_glyph_plane(), sizeof glyphs);
    if (host.cursor_shape >= 0)
        help_set_cursor(host.cursor_shape);
    if (host.use_mouse) {
        mouse_init();
        mouse_hide();
    }
    help_result result = help_show(topic);
    end_show(nullptr);
    std::memcpy(con_screen_memory(), screen, sizeof screen);
    std::memcpy(con_glyph_plane(), glyphs, sizeof glyphs);
    return public_result(result);
}

// Runs show (a show call's work) so that nothing escapes to the host: an
// exception (no memory where the library's own code uses the C++ library)
// ends the display, gives the terminal back as Esc does, and is QS_NO_MEMORY.
template <typename Show> int guarded(Show show)
{
    popup_window *below = win_top();
    try {
        return show();
    } catch (...) {
        try {
            end_show(below);
        } catch (...) {
        }
        con_end();
        return QS_NO_MEMORY;
    }
}

// Why topic cannot be shown before anything is touched: no help file, or
// neither the topic nor _DEFAULT; QS_OK when it can.
int check_topic(const char *topic)
{
    if (!help_file())
        return QS_NO_FILE;
    if (!topic_find(topic) && !topic_find(markup_default_topic))
        return QS_NO_TOPIC;
    return QS_OK;
}

// The topic a show call shows: INDEX when the host names none, as qsview does.
const char *topic_to_show(const char *topic) { return topic ? topic : markup_index_topic; }

// QS_TOO_SMALL when the terminal cannot show the screen, found before anything
// is taken or drawn; QS_OK otherwise (no terminal at all: the take says so).
int check_size()
{
    int columns, rows;
    con_size_to_take(&columns, &rows);
    return columns < con_columns || rows < con_min_rows ? QS_TOO_SMALL : QS_OK;
}

// The cursor stays hidden after help when the host asked for that shape.
void set_cursor_after()
{
    int shape = host.cursor_shape;
    term_set_cursor_after(shape == 0 || (shape > 0 && term_cursor_hidden(shape)));
}

// The host's cells as the guest backend keeps them; false without memory.
bool store_host_cells(const qs_cell *cells, int width, int height, int cursor_column, int cursor_row, unsigned modes)
{
    if (!cells || width <= 0 || height <= 0)
        width = height = 0;
    try {
        std::vector<term_host_cell> host_cells(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < host_cells.size(); ++i) {
            const qs_cell &from = cells[i];
            term_host_cell &to = host_cells[i];
            to.code_point = from.code_point ? from.code_point : ' ';
            to.width = from.width > 2 ? 1 : from.width;
            to.foreground_kind = from.fg_kind;
            to.background_kind = from.bg_kind;
            to.attributes = from.attrs;
            to.foreground = from.fg;
            to.background = from.bg;
        }
        return guest_set_host(host_cells.data(), width, height, cursor_column + 1, cursor_row + 1, modes);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// result, unless the terminal failed during the show: it hung up, or its
// backend ran out of memory.
int unless_failed(int result)
{
    switch (con_failed()) {
    case con_failure::none:
        break;
    case con_failure::hung_up:
        return QS_NO_TERMINAL;
    case con_failure::no_memory:
        return QS_NO_MEMORY;
    }
    return result;
}

} // namespace

#if defined(QS_TESTING)
// This module's part of library_reset, in the tests' build only.
void host_interface_reset()
{
    host = host_state();
    term_set_suspend(nullptr, nullptr);
    term_set_cursor_after(false);
}
#endif

} // namespace qs

using namespace qs;

extern "C" {

const char *qs_version(void) { return version_text; }

int qs_open(const char *path, int use_mouse, qs_beep_function beep)
{
    host.use_mouse = use_mouse == 1;
    // A directory opens for reading on Linux, then fails to read: it is no
    // help file at all rather than a damaged one.
    struct stat status;
    if (path && stat(path, &status) == 0 && S_ISDIR(status.st_mode)) {
        help_close();
        return QS_CANNOT_OPEN;
    }
    // The mouse waits for a show: opening touches no terminal.
    help_result opened = help_open(path, 0, beep);
    if (opened != help_result::ok)
        help_close();
    return public_result(opened);
}

int qs_show(const char *topic)
{
    topic = topic_to_show(topic);
    if (int missing = check_topic(topic); missing != QS_OK)
        return missing;
    if (int small = check_size(); small != QS_OK)
        return small;
    set_cursor_after();
    return guarded([topic]() -> int {
        if (!con_take())
            return unless_failed(QS_NO_TERMINAL);
        // A terminal that shrank since check_size gets the size notice.
        int result = show_taken(topic);
        // The terminal goes back to the host as it was found.
        con_end();
        return unless_failed(result);
    });
}

int qs_show_over(const char *topic, const qs_cell *cells, int width, int height, int cursor_column, int cursor_row,
                 unsigned modes)
{
    topic = topic_to_show(topic);
    if (int missing = check_topic(topic); missing != QS_OK)
        return missing;
    if (int small = check_size(); small != QS_OK)
        return small;
    if (!store_host_cells(cells, width, height, cursor_column, cursor_row, modes))
        return QS_NO_MEMORY;
    set_cursor_after();
    int shown = guarded([topic]() -> int {
        if (!con_take_guest())
            return unless_failed(QS_NO_TERMINAL);
        // Headless (tests): screen memory gets the host's cells all the same.
        if (!con_is_terminal())
            guest_load_screen(con_screen_memory());
        // A terminal that shrinks below the screen's size gets the size
        // notice; the host's cells come back.
        int result = show_taken(topic);
        con_end();
        return unless_failed(result);
    });
    // The host's cells are the host's, not the console's: screen memory goes
    // back to a blank screen, as the console starts (the take has started it).
    uint8_t *screen = con_screen_memory();
    for (int i = 0; i < con_columns * con_rows; ++i) {
        screen[2 * i] = ' ';
        screen[2 * i + 1] = 7;
    }
    return shown;
}

int qs_open_translated(const char *path, int use_mouse, qs_beep_function beep)
{
    // One more than the longest path help_open keeps: a longer translation
    // is not taken, and the file named is opened instead.
    static char translation[4096];
    return qs_open(language_help_path(path, std::getenv, translation, sizeof translation), use_mouse, beep);
}

const char *qs_opened_file(void) { return help_opened_path(); }

void qs_close(void) { help_close(); }

void qs_set_colors(int frame, int title, int text, int window_background, int selected, int selected_background,
                   int link, int bar_background, int bar_text, int bar_keys)
{
    help_set_colors(frame, title, text, window_background, selected, selected_background, link, bar_background,
                    bar_text, bar_keys);
}

void qs_set_explode(int on) { help_set_explode(on); }

void qs_set_cursor(int shape) { host.cursor_shape = shape & 0xFFFF; }

void qs_set_placement(int placement, int column, int row)
{
    switch (placement) {
    case QS_PLACE_BOTTOM:
        place_set(place_kind::bottom, 0, 0);
        return;
    case QS_PLACE_TOP_LEFT:
        place_set(place_kind::top_left, 0, 0);
        return;
    case QS_PLACE_AT:
        place_set(place_kind::at, column, row);
        return;
    default:
        place_set(place_kind::centred, 0, 0);
        return;
    }
}

void qs_set_suspend(const char *leave, const char *resume) { term_set_suspend(leave, resume); }

} // extern "C"
