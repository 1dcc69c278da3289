/* A host for the end-to-end tests of the show calls' edges, written from the
 * public header alone as a user's would be.
 *   over_host HELPFILE MODE TOPIC [hide]
 * MODE: shell   prints a screen of letters in the terminal's default colours
 *               (a stretch of row 23 dim, one italic) and shows help over
 *               those cells with qs_show_over;
 *       blank   clears the screen and shows help over no cells;
 *       owner   qs_show.
 * TOPIC "-" passes NULL. hide: qs_set_cursor(0) first. After the call the
 * result goes to standard error as "result N", and the host waits for a
 * line on standard input before it ends, so the screen can be read. */
#include <quillscope.h>

#include <stdio.h>
#include <string.h>

#define COLUMNS 80
#define ROWS 25

static qs_cell cells[COLUMNS * ROWS];

static char letter(int column, int row) { return (char)('a' + (column + row) % 26); }

/* Rows 1 to 24 full of letters, row 25 empty; the cells as the terminal shows them. */
static void draw_shell_screen(void)
{
    printf("\x1b[H\x1b[2J");
    for (int row = 1; row < ROWS; ++row) {
        printf("\x1b[%d;1H", row);
        for (int column = 1; column <= COLUMNS; ++column) {
            if (row == 23 && column == 10)
                printf("\x1b[2m");
            if (row == 23 && column == 20)
                printf("\x1b[0;3m");
            if (row == 23 && column == 30)
                printf("\x1b[0m");
            putchar(letter(column, row));
        }
    }
    printf("\x1b[25;1H");
    fflush(stdout);
    for (int i = 0; i < COLUMNS * ROWS; ++i) {
        int row = i / COLUMNS + 1, column = i % COLUMNS + 1;
        qs_cell blank = {' ', 1, QS_COLOR_DEFAULT, QS_COLOR_DEFAULT, 0, 0, 0};
        cells[i] = blank;
        if (row < ROWS)
            cells[i].code_point = (uint32_t)letter(column, row);
    }
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: over_host HELPFILE shell|blank|owner TOPIC|- [hide]\n");
        return 2;
    }
    if (qs_open(argv[1], 0, NULL) != QS_OK) {
        fprintf(stderr, "%s: cannot open\n", argv[1]);
        return 1;
    }
    const char *topic = strcmp(argv[3], "-") == 0 ? NULL : argv[3];
    if (argc > 4 && strcmp(argv[4], "hide") == 0)
        qs_set_cursor(0);
    int result;
    if (strcmp(argv[2], "shell") == 0) {
        draw_shell_screen();
        result = qs_show_over(topic, cells, COLUMNS, ROWS, 0, ROWS - 1, 0);
    } else if (strcmp(argv[2], "blank") == 0) {
        printf("\x1b[H\x1b[2J");
        fflush(stdout);
        result = qs_show_over(topic, NULL, 0, 0, -1, -1, 0);
    } else {
        result = qs_show(topic);
    }
    fprintf(stderr, "result %d\n", result);
    char line[16];
    if (!fgets(line, sizeof line, stdin))
        line[0] = 0;
    qs_close();
    return 0;
}
