// The help library's face towards a host program: opening and closing a help
// file, the display settings (colours, growing windows, cursor shape), the
// beep, and help_show. A host calls help_open, then any setters, help_show as
// often as it likes, and help_close. One help file is open at a time.
#pragma once
#include <cstdint>
#include <cstdio>

#include "engine/reader.h"

namespace qs {

// The help display's ten colours (0 to 15), in the order help_set_colors
// takes them. An attribute is background * 16 + foreground.
struct display_colors {
    int16_t frame_fg;  // frame, page label, footer label
    int16_t title_fg;  // " Help " on the top frame line
    int16_t text_fg;   // topic text
    int16_t window_bg; // the whole help window
    int16_t select_fg; // the selected link
    int16_t select_bg;
    int16_t link_fg;     // links not selected
    int16_t bar_bg;      // the key bar on row 25
    int16_t bar_text_fg; // its descriptions
    int16_t bar_key_fg;  // its key names
};

// A host function called once for every key or click the display refuses.
using beep_callback = void (*)();
using help_show_function = help_result (*)(const char *topic);

// help_show while a help file is open, nullptr otherwise. For host code; the
// library never calls through it.
extern help_show_function help_hook;

// Each argument other than 17 replaces that colour (stored unchecked); 17
// leaves it unchanged. Takes effect at the next drawing.
void help_set_colors(int frame_fg, int title_fg, int text_fg, int window_bg, int select_fg, int select_bg, int link_fg,
                     int bar_bg, int bar_text_fg, int bar_key_fg);
// Windows that open afterwards grow from their centre (on != 0) or appear at once.
void help_set_explode(int on);
// The cursor shape: high byte the first, low byte the last scan line; 0 hides it.
void help_set_cursor(int shape);
// The colours in force.
const display_colors &help_colors();

// The beep of the library: writes the BEL character to the console.
void default_beep();
// Calls the beep in force (the host's, or default_beep).
void help_beep();
// Makes beep the beep in force; nullptr means default_beep.
void help_set_beep(beep_callback beep);

// Opens the help file at path and loads its topic index; a file already open
// is closed first. use_mouse exactly 1 resets the mouse and uses it when a
// driver answers (which takes the terminal); any other value leaves it
// unused and touches no terminal. beep (nullptr: the BEL character) is called
// for refused keys. ok when open. cannot_open when the file cannot be opened
// or its path is longer than 4095 characters; damaged when its header cannot
// be read whole; no_memory when a topic record cannot be had. Shows nothing:
// the caller tells the user. On failure the file is not open and the beep is
// as it was; the index may hold what was read, until help_close. help_hook is
// set in either case.
help_result help_open(const char *path, int use_mouse, beep_callback beep);
// Releases everything help_open and the display set up: index, links, hot
// zones, the search cache and text, mouse use, help_hook, the beep and the
// file. Keys waiting are left to the caller. Harmless when nothing is open.
void help_close();
// The open help file, or nullptr.
std::FILE *help_file();
// The path the open help file was opened by, or nullptr when none is open.
const char *help_opened_path();

// Shows help for topic (any case) until the user leaves with Esc, then puts
// the screen, attribute, text window, cursor position and shape back.
// Problems are shown in message boxes ("No Help File", "No Help Text",
// "Unable to Allocate Buffer Space", ...) as the display meets them.
// ok when nothing went wrong; otherwise what went wrong first, or what ended
// the display (engine/result.h): no_file, no_topic, or no_memory for the
// text buffer when nothing was shown; damaged or no_memory when the display
// ran and went on without; broken, no_zone_memory or no_terminal when it
// ended at once.
help_result help_show(const char *topic);

// A display that follows a help file being rebuilt (a viewer that watches
// its source): where it starts, what stands over it, and where it ended.
struct help_follow {
    int wake;                     // a descriptor watched while the display waits for a key
    bool (*woken)(void *context); // called when wake has input: reads it (left readable, it
                                  // wakes the display again at once); true ends the display
    void *context;
    int page;           // the page to start on (0-based); the last one when the topic has fewer
    const char *notice; // nullptr, or a text in a message box over the page until the display
                        // ends; keys other than Esc and q are refused meanwhile
    // Set when the display ends:
    bool ended_by_wake;          // woken ended it
    bool ended_by_user;          // the user left (Esc, q, a right click); neither: what
                                 // help_show ends on by itself (no topic, too many pages)
    char topic[topic_name_size]; // the name of the topic it stood on, as it was asked for
    int shown_page;              // and the page (0-based)
};

// help_show that starts on follow's page and also ends when follow's woken
// says so. The name it stood on is the one the topic was reached by (a name
// shown as _DEFAULT, a link's keyword), so that a topic written meanwhile is
// found.
help_result help_show_following(const char *topic, help_follow *follow);

} // namespace qs
