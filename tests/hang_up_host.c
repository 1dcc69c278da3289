/* A host for the hang-up end-to-end test: it sets what SIGHUP does, shows
 * help, and once the show call comes back writes what it returned.
 *
 *   hang_up_host ignore|catch|default HELPFILE TOPIC OUTFILE
 *
 * OUTFILE gets "pid N" at start and "result N" after the show. Built as a
 * line-mode host (qs_show) and, with QS_TEST_CURSES, as a curses host
 * (qs_curses_show over its own screen). */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#ifdef QS_TEST_CURSES
#include <curses.h>
#include <locale.h>
#include <quillscope_curses.h>
#else
#include <quillscope.h>
#endif

static volatile sig_atomic_t hang_ups = 0;

static void on_hang_up(int signal_number)
{
    (void)signal_number;
    hang_ups++;
}

/* SIGHUP's action as named; 0 for a name that is none. */
static int hang_up_action(const char *how, struct sigaction *action)
{
    memset(action, 0, sizeof *action);
    sigemptyset(&action->sa_mask);
    if (strcmp(how, "ignore") == 0)
        action->sa_handler = SIG_IGN;
    else if (strcmp(how, "catch") == 0)
        action->sa_handler = on_hang_up;
    else if (strcmp(how, "default") == 0)
        action->sa_handler = SIG_DFL;
    else
        return 0;
    return 1;
}

static void note(const char *path, const char *what, long value)
{
    FILE *file = fopen(path, "a");
    if (!file)
        return;
    fprintf(file, "%s %ld\n", what, value);
    fclose(file);
}

int main(int argc, char **argv)
{
    struct sigaction action;
    if (argc != 5 || !hang_up_action(argv[1], &action)) {
        fprintf(stderr, "usage: %s ignore|catch|default HELPFILE TOPIC OUTFILE\n", argv[0]);
        return 2;
    }
    note(argv[4], "pid", (long)getpid());
    if (qs_open(argv[2], 1, NULL) != QS_OK) {
        fprintf(stderr, "%s: cannot open the help file\n", argv[2]);
        return 1;
    }
#ifdef QS_TEST_CURSES
    setlocale(LC_ALL, "");
    initscr();
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    /* Set after initscr, which catches SIGHUP itself where it was left to
     * its default action. */
    sigaction(SIGHUP, &action, NULL);
    mvaddstr(0, 0, "curses host under help");
    refresh();
    int result = qs_curses_show(argv[3]);
    endwin();
#else
    sigaction(SIGHUP, &action, NULL);
    printf("line-mode host under help\n");
    fflush(stdout);
    int result = qs_show(argv[3]);
#endif
    note(argv[4], "result", result);
    qs_close();
    return 0;
}
