#!/usr/bin/env python3
"""A program of Python's curses module with help: a list of items in a box;
the arrow keys move among them, F1 shows the help on the selected item over
the program's own screen, Esc leaves the help, q ends the program.

    python3 python_curses.py HELPFILE
"""
import curses
import sys

import quillscope

ITEMS = ["APPLES", "PEARS", "PLUMS"]


def put(screen, row, column, text, attributes=0):
    # On a small terminal what does not fit is left out.
    try:
        screen.addstr(row, column, text, attributes)
    except curses.error:
        pass


def draw(screen, selected, message):
    screen.erase()
    put(screen, 0, 0, " Fruit stand (Python) ", curses.color_pair(1) | curses.A_BOLD)
    box = screen.derwin(len(ITEMS) + 2, 20, 2, 1)
    box.box()
    for i, item in enumerate(ITEMS):
        put(screen, 3 + i, 3, " %-14s " % item, curses.color_pair(3 if i == selected else 2))
    for row in range(7, 22):
        put(screen, row, 0, "%2d fresh fruit every morning, picked by hand; weighed \u00e0 la carte" % row,
            curses.color_pair(4))
    put(screen, 22, 0, message)
    # The key line on the last of 25 rows; on 24 rows in place of the size.
    if curses.LINES > 24:
        put(screen, 23, 50, "terminal %d x %d" % (curses.COLS, curses.LINES))
    put(screen, min(curses.LINES, 25) - 1, 30, " F1 help   up/down move   q quit ", curses.A_REVERSE)
    screen.move(3 + selected, 4)
    screen.refresh()


def run(screen):
    curses.start_color()
    curses.use_default_colors()
    curses.init_pair(1, curses.COLOR_YELLOW, curses.COLOR_BLUE)
    curses.init_pair(2, curses.COLOR_GREEN, -1)
    curses.init_pair(3, curses.COLOR_BLACK, curses.COLOR_CYAN)
    curses.init_pair(4, curses.COLOR_MAGENTA, -1)
    selected, message = 0, "Choose an item."
    while True:
        draw(screen, selected, message)
        key = screen.getch()
        # -1 from a blocking read: the terminal is gone (hung up).
        if key in (ord("q"), -1):
            return
        if key == curses.KEY_UP and selected > 0:
            selected -= 1
        elif key == curses.KEY_DOWN and selected < len(ITEMS) - 1:
            selected += 1
        elif key == curses.KEY_F1:
            try:
                quillscope.curses_show(ITEMS[selected])
            except quillscope.QuillScopeError as error:
                message = "No help: %s" % error


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        quillscope.open(argv[1])
    except quillscope.QuillScopeError as error:
        print("%s: %s" % (argv[1], error), file=sys.stderr)
        return 1
    try:
        curses.wrapper(run)
    finally:
        quillscope.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
