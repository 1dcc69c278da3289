/* A curses program with help: a list of items in a box; the arrow keys move
 * among them (or a click), F1 shows the help on the selected item over the program's own
 * screen, q ends the program.
 *
 *   curses_items HELPFILE [bottom]
 *
 * On a terminal larger than 80 x 25 the help stands in its middle, or with
 * "bottom" centred across with its key bar on the terminal's last row.
 */
#include <locale.h>
#include <stdio.h>
#include <string.h>

#include <curses.h>
#include <quillscope_curses.h>

static const char *const items[] = {"APPLES", "PEARS", "PLUMS"};
enum { item_count = 3 };
enum { title_pair = 1, item_pair, selected_pair, note_pair };

static void draw(int selected, const char *message)
{
    erase();
    attron(COLOR_PAIR(title_pair) | A_BOLD);
    mvaddstr(0, 0, " Fruit stand ");
    attroff(COLOR_PAIR(title_pair) | A_BOLD);
    /* Characters code page 437 lacks, where no help window ever comes. */
    mvaddstr(0, 60, "price: 3 \u20ac, \u6f22\u5b57");
    /* The box of the list, in the terminal's line-drawing characters. */
    WINDOW *box_area = derwin(stdscr, item_count + 2, 20, 2, 1);
    box(box_area, 0, 0);
    delwin(box_area);
    for (int i = 0; i < item_count; ++i) {
        int pair = i == selected ? selected_pair : item_pair;
        attron(COLOR_PAIR(pair));
        mvprintw(3 + i, 3, " %-14s ", items[i]);
        attroff(COLOR_PAIR(pair));
    }
    /* Text the help window and its shadow fall on: on even rows the window's
     * right edge cuts a double-width character, on odd rows its shadow falls
     * on a euro sign, and in the row below the window on more characters
     * code page 437 lacks. */
    attron(COLOR_PAIR(note_pair));
    for (int row = 7; row < 22; ++row) {
        mvprintw(row, 0, "%2d fresh fruit every morning, picked by hand; ask for the \u00c5land crate", row);
        mvaddstr(row, 73, row % 2 ? "-\u20ac ok" : "\u6f22\u20ac ok");
    }
    mvaddstr(22, 3, "weighed daily: \u6f22\u5b57 plums \u0152 pears \u2248 2 kg");
    attroff(COLOR_PAIR(note_pair));
    mvaddstr(23, 0, message);
    mvprintw(23, 50, "terminal %d x %d", COLS, LINES);
    attron(A_REVERSE);
    mvaddstr(24, 0, " F1 help   \u2191\u2193 move   q quit ");
    attroff(A_REVERSE);
    move(3 + selected, 4);
    refresh();
}

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3 || (argc == 3 && strcmp(argv[2], "bottom") != 0)) {
        fprintf(stderr, "usage: %s HELPFILE [bottom]\n", argv[0]);
        return 2;
    }
    if (argc == 3)
        qs_set_placement(QS_PLACE_BOTTOM, 0, 0);
    setlocale(LC_ALL, "");
    if (qs_open(argv[1], 1, NULL) != QS_OK) {
        fprintf(stderr, "%s: cannot open the help file\n", argv[1]);
        return 1;
    }
    initscr();
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    mousemask(BUTTON1_CLICKED, NULL);
    if (has_colors()) {
        start_color();
        use_default_colors();
        init_pair(title_pair, COLOR_YELLOW, COLOR_BLUE);
        init_pair(item_pair, COLOR_GREEN, -1);
        init_pair(selected_pair, COLOR_BLACK, COLOR_CYAN);
        init_pair(note_pair, COLOR_MAGENTA, -1);
    }
    int selected = 0;
    const char *message = "Choose an item.";
    for (;;) {
        draw(selected, message);
        int key = getch();
        /* ERR from a blocking read: the terminal is gone (hung up). */
        if (key == 'q' || key == ERR)
            break;
        MEVENT click;
        if (key == KEY_MOUSE && getmouse(&click) == OK && click.y >= 3 && click.y < 3 + item_count)
            selected = click.y - 3;
        else if (key == KEY_UP && selected > 0)
            --selected;
        else if (key == KEY_DOWN && selected < item_count - 1)
            ++selected;
        else if (key == KEY_F(1))
            message = qs_curses_show(items[selected]) == QS_OK ? message : "No help could be shown.";
    }
    endwin();
    qs_close();
    return 0;
}
