/* A line-mode program with help: it reads commands from standard input and
 * prints its answers line by line; "help" or "help TOPIC" shows the help
 * file in a pop-up window over the terminal, and the program goes on
 * printing where it was when the window closes.
 *
 *   line_mode HELPFILE
 */
#include <stdio.h>
#include <string.h>

#include <quillscope.h>

static const char *explain(int result)
{
    switch (result) {
    case QS_NO_FILE:
        return "no help file is open";
    case QS_NO_TOPIC:
        return "no help on that";
    case QS_NO_TERMINAL:
        return "help needs a terminal";
    case QS_TOO_SMALL:
        return "the terminal is too small for help";
    case QS_NO_MEMORY:
        return "not enough memory for help";
    case QS_DAMAGED:
        return "the help file is damaged";
    default:
        return "help could not be shown";
    }
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s HELPFILE\n", argv[0]);
        return 2;
    }
    int opened = qs_open(argv[1], 1, NULL);
    if (opened != QS_OK)
        fprintf(stderr, "%s: %s\n", argv[1], opened == QS_DAMAGED ? "damaged help file" : "cannot open the help file");
    printf("QuillScope %s line-mode example. Commands: help [TOPIC], count N, quit\n", qs_version());
    char line[256];
    for (;;) {
        printf("> ");
        fflush(stdout);
        if (!fgets(line, sizeof line, stdin))
            break;
        line[strcspn(line, "\n")] = '\0';
        int n;
        char topic[64];
        if (strcmp(line, "quit") == 0) {
            break;
        } else if (strcmp(line, "help") == 0 || sscanf(line, "help %63s", topic) == 1) {
            int result = qs_show(strcmp(line, "help") == 0 ? "INDEX" : topic);
            printf(result == QS_OK ? "back from help\n" : "%s\n", explain(result));
        } else if (sscanf(line, "count %d", &n) == 1) {
            for (int i = 1; i <= n; ++i)
                printf("%d\n", i);
        } else if (line[0] != '\0') {
            printf("unknown command: %s (try help)\n", line);
        }
    }
    qs_close();
    return 0;
}
