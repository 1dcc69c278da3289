#!/usr/bin/env bash
# qsview in terminals of 24 and 23 rows (80 x 24 is the usual default size):
# the help display leaves the screen's first two rows empty, so the terminal
# shows screen rows 2 (or 3) to 25, the key bar on its last row; clicks are
# mapped back to screen rows; 22 rows get the size notice. The terminal is
# given back as it was.
# Usage: bash terminal_short_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=terminal_short
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
qsview=$build/qsview
guide=$build/quillscope.hlp
[ -x "$qsview" ] && [ -f "$guide" ] || { echo "$name: $qsview or $guide not built"; exit 1; }

# An SGR mouse report of a left click (press, release) at terminal (column, row).
click() { tm send-keys -t main -l $'\e[<0;'"$1;$2"'M'$'\e[<0;'"$1;$2"'m'; }

for height in 24 23; do
    hidden=$((25 - height))
    open_pane C.UTF-8 "$height"
    run_command tmux-256color "$qsview $guide"
    wait_screen 'The QuillScope Guide' 5 || fail "$height rows: no guide"
    # The window's top frame (screen row 3) and the key bar (screen row 25).
    expect_cell 5 $((3 - hidden)) "┌ 34 47 -" "$height rows: the frame's corner"
    plain_screen | sed -n "${height}p" | grep -q 'Alt/F1 Prev Topic' || fail "$height rows: no key bar on the last row"
    # The first link, "What QuillScope is", stands on screen row 11.
    click 12 $((11 - hidden))
    wait_screen '^ *│ What QuillScope is  *│' 5 || fail "$height rows: the click on the link was not followed"
    tm send-keys -t main Escape
    check_terminal_restored "$height rows"
    [ "$(status_of_command)" = 0 ] || fail "$height rows: qsview status $(status_of_command)"
done

open_pane C.UTF-8 22
run_command tmux-256color "$qsview $guide"
wait_screen 'at least 80 x 23 \(now 80 x 22\)' 5 || fail "22 rows: no size notice"
tm send-keys -t main Escape
check_terminal_restored "22 rows"
term_e2e_finish
