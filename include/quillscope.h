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

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QS_VERSION_MAJOR 1
#define QS_VERSION_MINOR 2
#define QS_VERSION_PATCH 0

/* Results of qs_open and the show calls: QS_OK, or what went wrong. A
 * show call that fails before it draws anything leaves the screen as it
 * was; QS_DAMAGED, QS_NO_MEMORY and QS_NO_TERMINAL may also come after help
 * was shown (see qs_show). No call ends or hangs the program. */
enum {
    QS_OK = 0,
    QS_CANNOT_OPEN = -1, /* qs_open: the file cannot be opened or read, or the path is too long */
    QS_DAMAGED = -2,     /* qs_open: the file's topic index is damaged (cut short);
                              a show call: a topic shown is damaged */
    QS_NO_FILE = -3,     /* a show call: no help file is open */
    QS_NO_TOPIC = -4,    /* a show call: no such topic, and no _DEFAULT topic either */
    QS_NO_TERMINAL = -5, /* a show call: the program has no terminal to show help on,
                              or the terminal hung up while help showed */
    QS_TOO_SMALL = -6,   /* a show call: the terminal is narrower than 80 columns or shorter than 23 rows */
    QS_NO_MEMORY = -7    /* qs_open: no memory for the topic index; a show call: no memory
                              for the topic's text, or for something the display needed */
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

/* qs_open for the translation of path in the user's language, when one lies
 * beside it: for each language of LANGUAGE (a colon-separated list, not used
 * when the locale is C or POSIX), then of the locale that LC_ALL, LC_MESSAGES
 * or LANG names (the first one set), it tries app.ll_CC.hlp, then app.ll.hlp
 * for the path app.hlp (the language goes before the file name's last
 * extension), and opens path itself when no such file is there. Returns what
 * qs_open returns for the file it chose; qs_opened_file names it. (Since
 * 1.2.) */
int qs_open_translated(const char *path, int use_mouse, qs_beep_function beep);

/* The path of the help file open now, as qs_open or qs_open_translated was
 * given or chose it (a static string, valid until the next qs_open,
 * qs_open_translated or qs_close), or NULL when no help file is open.
 * (Since 1.2.) */
const char *qs_opened_file(void);

/* Shows help for topic (any case; the help file's _DEFAULT topic when it has
 * no such topic; NULL: the INDEX topic, as qsview shows without a topic, and
 * _DEFAULT when there is no INDEX) until the user leaves with Esc, then gives the screen and
 * the terminal back as they were. Returns QS_OK once help was shown and
 * nothing went wrong. QS_NO_FILE, QS_NO_TOPIC, QS_NO_TERMINAL, QS_TOO_SMALL
 * or QS_NO_MEMORY when nothing was shown; the screen is then unchanged.
 * After help was shown, whatever went wrong meanwhile, the screen and the
 * terminal are given back exactly as on Esc and the result says what:
 *   QS_DAMAGED     a topic the user reached is damaged. A broken code stream
 *                  ends the display at once, with no message; a topic cut
 *                  short by the end of the file (or lying outside it) is
 *                  shown as far as it reads, and the display goes on.
 *   QS_NO_MEMORY   memory ran out: the display said so in a message box
 *                  ("Unable to Allocate Table Space" and the like) and went
 *                  on without, or, when it could not go on ("Memory
 *                  Allocation Error"), ended.
 *   QS_NO_TERMINAL the terminal hung up (its window closed, the connection
 *                  dropped): the call returns at once, whatever the program
 *                  does with SIGHUP (a program that keeps SIGHUP's default
 *                  action ends by it, as it would without help).
 * When several things went wrong, the first is reported, or the one that
 * ended the display. */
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

/* Where the help display's 80 x 25 screen stands on a larger terminal (the
 * rest of the terminal blank with qs_show; the host's cells with the other
 * show calls). On 23 or 24 rows its empty top rows lie above the terminal,
 * whatever the choice. The choice holds for later calls, across qs_close;
 * it follows the terminal when it is resized. */
enum {
    QS_PLACE_CENTRED = 0,  /* centred (the start value) */
    QS_PLACE_BOTTOM = 1,   /* centred across, the key bar on the terminal's last row */
    QS_PLACE_TOP_LEFT = 2, /* the top left corner (as in 1.0) */
    QS_PLACE_AT = 3        /* its top left cell at column, row (0-based), moved in so
                              that the help window and the key bar stay on the terminal */
};
/* Chooses where help stands; column and row count only for QS_PLACE_AT. An
 * unknown placement is taken as QS_PLACE_CENTRED. (Since 1.1.) */
void qs_set_placement(int placement, int column, int row);

/* on != 0: windows grow from their centre when they open; 0: they appear at once (the start value). */
void qs_set_explode(int on);

/* The cursor shape put back after the display: high byte the first, low byte
 * the last scan line of a character cell (0x0607 an underline, 0x0007 a
 * block); 0 hides the cursor (as does a shape with bit 0x2000 set, or with
 * its first line below its last): the terminal is given back with the
 * cursor hidden, by qs_show and qs_show_over alike (not so the shell, when
 * the program is stopped or ended by a signal while help shows). Any other
 * shape leaves the cursor shown after qs_show; after qs_show_over the host's
 * QS_MODE_CURSOR_HIDDEN decides. */
void qs_set_cursor(int shape);

/* What the terminal needs while the program is stopped, for a host whose own
 * screen the terminal would otherwise keep showing (a curses host's alternate
 * screen; quillscope_curses does this for its hosts). When the program is
 * stopped (Ctrl-Z, SIGTSTP) while help shows, the library puts the
 * terminal's modes back as the show call found them, sends leave (curses'
 * rmkx, cnorm and rmcup, say) and stops; when it continues, it sends enter
 * (smcup, smkx) before it takes the terminal again and draws help anew.
 * NULL or "" sends nothing (the start value); a string of 256 bytes or more
 * is not sent either. Both are copied and kept for every later show until
 * changed. Without this call nothing is sent. */
void qs_set_suspend(const char *leave, const char *enter);

/* ---- Help over a host's own screen ----
 *
 * A host that draws its own screen (with curses: see quillscope_curses.h;
 * with termbox, notcurses or escape sequences of its own) passes that screen
 * as cells, so the help window opens over it: the host's characters and
 * colours stay visible around the window and under its shadow. The terminal
 * is taken as it is, without switching screens and without clearing; only
 * the cells that change are sent. The help display takes 80 x 25 cells of
 * the terminal, where qs_set_placement puts them; cells outside them are
 * never touched. */

/* How a cell's colour is given (fg_kind, bg_kind). */
enum {
    QS_COLOR_DEFAULT = 0, /* the terminal's default colour; the value is not used */
    QS_COLOR_16 = 1,      /* 0 to 15: the 8 ANSI colours (0 black, 1 red, ... 7 white), 8 to 15 bright */
    QS_COLOR_256 = 2,     /* 0 to 255: the xterm palette */
    QS_COLOR_RGB = 3      /* 0xRRGGBB */
};

/* Attribute bits of a cell (attrs). */
#define QS_BOLD 1u
#define QS_UNDERLINE 2u
#define QS_REVERSE 4u /* colours as given, shown swapped by the terminal */

/* One cell of the host's screen, as the terminal shows it. */
typedef struct qs_cell {
    uint32_t code_point;      /* Unicode character; 0 is a blank */
    uint8_t width;            /* 1, or 2 for a double-width character: the next cell is its right half, width 0 */
    uint8_t fg_kind, bg_kind; /* QS_COLOR_ */
    uint8_t attrs;            /* QS_BOLD | QS_UNDERLINE | QS_REVERSE */
    uint32_t fg, bg;
} qs_cell;

/* Terminal modes the host uses. A terminal cannot be asked for them, so the
 * host says which are on; the library turns the mouse, bracketed paste and
 * the kitty keyboard protocol off while help shows and puts exactly these
 * back (and leaves alone those not named). */
#define QS_MODE_MOUSE 1u            /* ESC [ ? 1000 h: mouse button reports */
#define QS_MODE_MOUSE_DRAG 2u       /* ESC [ ? 1002 h */
#define QS_MODE_MOUSE_MOTION 4u     /* ESC [ ? 1003 h */
#define QS_MODE_MOUSE_SGR 8u        /* ESC [ ? 1006 h: reports in the SGR form */
#define QS_MODE_APP_CURSOR 16u      /* ESC [ ? 1 h: cursor keys send ESC O A */
#define QS_MODE_BRACKETED_PASTE 32u /* ESC [ ? 2004 h */
#define QS_MODE_KITTY_KEYS 64u      /* kitty keyboard protocol flags pushed (Esc arrives as ESC [ 27 u) */
#define QS_MODE_CURSOR_HIDDEN 128u  /* the host keeps the cursor hidden */

/* Shows help for topic as qs_show does (NULL: INDEX), over the host's
 * screen: cells holds width x height cells, row by row, the terminal's whole
 * screen as the host drew it (cells may be NULL when width or height is 0: a
 * blank screen, which is what the host gets back). cursor_column and
 * cursor_row (0-based) are where the host's cursor stands; -1 leaves it
 * where the help display leaves it. A terminal narrower than 80 columns or
 * shorter than 23 rows gets nothing: QS_TOO_SMALL, as from qs_show. One
 * that shrinks below that while help shows gets a notice of the size help
 * needs, as qsview does, until it grows again or the user presses Esc.
 * On return the terminal shows the host's cells again, exactly as passed,
 * and has the host's modes: its termios settings, its signal handlers (a
 * resize while help showed is signalled again with SIGWINCH once they are
 * back), the modes declared above, the cursor shown unless
 * QS_MODE_CURSOR_HIDDEN or qs_set_cursor(0). The host should still repaint
 * its screen after the call (it may have been resized meanwhile).
 * Returns the codes of qs_show: QS_OK once help was shown; QS_NO_FILE,
 * QS_NO_TOPIC, QS_NO_TERMINAL, QS_TOO_SMALL or QS_NO_MEMORY when nothing
 * was shown, with the screen and the terminal untouched; QS_DAMAGED,
 * QS_NO_MEMORY or QS_NO_TERMINAL after help was shown, as qs_show says. */
int qs_show_over(const char *topic, const qs_cell *cells, int width, int height, int cursor_column, int cursor_row,
                 unsigned modes);

#ifdef __cplusplus
}
#endif

#endif /* QUILLSCOPE_H */
