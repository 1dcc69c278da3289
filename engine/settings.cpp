// The help engine's settings: the colours of the display, the beep and the
// public help_hook. They belong to no open file and outlive help_close.
#include "engine/help.h"

#include "engine/settings_internal.h"
#include "screen/console.h"
#include "screen/window.h"

namespace qs {

namespace {

constexpr display_colors default_colors = {1, 15, 1, 7, 14, 5, 0, 1, 14, 11};

// The value that leaves a colour as it is.
constexpr int keep_color = 17;

struct settings_state {
    display_colors colors = default_colors;
    beep_callback beep = default_beep;
};

settings_state settings;

} // namespace

help_show_function help_hook = nullptr;

static void set_color(int16_t *field, int value)
{
    if (value != keep_color)
        *field = static_cast<int16_t>(value);
}

void help_set_colors(int frame_fg, int title_fg, int text_fg, int window_bg, int select_fg, int select_bg, int link_fg,
                     int bar_bg, int bar_text_fg, int bar_key_fg)
{
    display_colors &c = settings.colors;
    set_color(&c.frame_fg, frame_fg);
    set_color(&c.title_fg, title_fg);
    set_color(&c.text_fg, text_fg);
    set_color(&c.window_bg, window_bg);
    set_color(&c.select_fg, select_fg);
    set_color(&c.select_bg, select_bg);
    set_color(&c.link_fg, link_fg);
    set_color(&c.bar_bg, bar_bg);
    set_color(&c.bar_text_fg, bar_text_fg);
    set_color(&c.bar_key_fg, bar_key_fg);
}

void help_set_explode(int on) { win_set_explode(on); }

// The window library sets the underline cursor when it first gets ready; made
// ready here, it cannot undo a shape that a host sets before the first display.
void help_set_cursor(int shape)
{
    win_ensure_ready();
    win_set_cursor(shape);
}

const display_colors &help_colors() { return settings.colors; }

void default_beep() { con_put(7); }

void help_beep()
{
    if (settings.beep)
        settings.beep();
}

void help_set_beep(beep_callback beep) { settings.beep = beep ? beep : default_beep; }

#if defined(QS_TESTING)
// The module's reset, in the tests' build only.
void help_reset_settings() { settings = settings_state(); }
#endif

} // namespace qs
