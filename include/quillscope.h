/* QuillScope: hypertext help in a pop-up window for text-mode programs.
 *
 * The help library's face towards a host program, for C, C++ and any
 * language with a C foreign-function interface. A host opens a help file
 * with qs_open, sets colours and the like if it wants, shows help with
 * qs_show as often as it likes (typically on F1, with the topic of what the
 * user is doing) and closes the file with qs_close. One help file is open at
 * a time; calls are made from one thread.
 *
 * Between calls the library holds no terminal: qs_open and the setters only
 * read the file and store settings. qs_show takes the terminal, shows help
 * until the user presses Esc, and gives the terminal back as it found it.
 */
#ifndef QUILLSCOPE_H
#define QUILLSCOPE_H

#ifdef __cplusplus
extern "C" {
#endif

#define QS_VERSION_MAJOR 1
#define QS_VERSION_MINOR 0
#define QS_VERSION_PATCH 0

/* Results of qs_open and qs_show: QS_OK, or why nothing was done. */
enum {
    QS_OK = 0,
    QS_CANNOT_OPEN = -1,   /* qs_open: the file cannot be opened or read, or the path is too long */
    QS_DAMAGED = -2,       /* qs_open: the file's topic index is damaged (cut short) */
    QS_NO_FILE = -3,       /* qs_show: no help file is open */
    QS_NO_TOPIC = -4,      /* qs_show: no such topic, and no _DEFAULT topic either */
    QS_NO_TERMINAL = -5,   /* qs_show: the program has no terminal to show help on */
    QS_TOO_SMALL = -6,     /* qs_show: the terminal is narrower than 80 columns or shorter than 23 rows */
    QS_NO_MEMORY = -7      /* qs_show: no memory for the topic's text */
};

/* Called once for every key or click the help display refuses. */
typedef void (*qs_beep_function)(void);

/* The library's version, "MAJOR.MINOR.PATCH" (a static string). */
const char *qs_version(void);

/* Opens the help file at path and reads its topic index; a file already open
 * is closed first. use_mouse 1 uses the mouse while help shows, when the
 * terminal reports one; any other value leaves it unused. beep (NULL: the
 * terminal's bell) is called for refused keys. Draws nothing and does not
 * touch the terminal. Returns QS_OK, QS_CANNOT_OPEN or QS_DAMAGED; on
 * failure no help file is open. */
int qs_open(const char *path, int use_mouse, qs_beep_function beep);

/* Shows help for topic (any case; the help file's _DEFAULT topic when it has
 * no such topic) until the user leaves with Esc, then gives the screen and
 * the terminal back as they were. Returns QS_OK once help was shown, or
 * QS_NO_FILE, QS_NO_TOPIC, QS_NO_TERMINAL, QS_TOO_SMALL, QS_NO_MEMORY when
 * nothing was shown; the screen is then unchanged. */
int qs_show(const char *topic);

/* Closes the help file and forgets what qs_open set up (the beep too); the
 * settings below stay. Harmless when nothing is open. */
void qs_close(void);

/* The ten colours of the display, each 0 to 15; 17 leaves that one
 * unchanged. In order: frame, title, text, window background, selected link
 * foreground and background, links, key bar background, key bar text, key
 * bar key names. Takes effect at the next qs_show. */
void qs_set_colors(int frame, int title, int text, int window_background, int selected, int selected_background,
                   int link, int bar_background, int bar_text, int bar_keys);

/* on != 0: windows grow from their centre when they open; 0: they appear at once (the start value). */
void qs_set_explode(int on);

/* The cursor shape put back after the display: high byte the first, low byte
 * the last scan line of a character cell (0x0607 an underline, 0x0007 a
 * block); 0 hides the cursor. */
void qs_set_cursor(int shape);

#ifdef __cplusplus
}
#endif

#endif /* QUILLSCOPE_H */
