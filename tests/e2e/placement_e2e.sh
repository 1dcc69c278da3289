#!/usr/bin/env bash
# Where the help screen stands on a larger terminal (tmux): qsview centred on
# 132 x 43 (the frame's corner at column 31, row 12, the key bar on row 34),
# a click on a link follows it, a resize to 100 x 30 moves the corner to
# column 15, row 5; --place top-left and --place bottom; the curses example
# at 200 x 60 with the help centred over its screen, and with the bottom
# placement, its screen back identical after Esc.
# Usage: bash placement_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=placement
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
qsview=$build/qsview
guide=$build/quillscope.hlp
host=$build/examples/curses_items
help_file=$build/examples/example.hlp
for f in "$qsview" "$guide" "$host" "$help_file"; do
    [ -e "$f" ] || { echo "$name: $f not built"; exit 1; }
done

# A pane of WIDTH x HEIGHT with an interactive shell.
sized_pane() {
    local width=$1 height=$2
    if tm has-session >/dev/null 2>&1; then
        tm kill-server >/dev/null 2>&1
        sleep 0.3
    fi
    tm new-session -d -x "$width" -y "$height" -s main \
        "env -i HOME=$work HISTFILE= PATH=$PATH LANG=C.UTF-8 TERM=tmux-256color PS1='$ ' bash --norc --noprofile -i"
    wait_screen '^\$' 5 || fail "the shell did not start"
}
# corner: "COLUMN ROW" of the help frame's top left corner (1-based), or nothing.
corner() {
    plain_screen | python3 -c '
import sys, unicodedata
for number, line in enumerate(sys.stdin.read().split("\n"), 1):
    at = line.find("\u250c" + "\u2500" * 31 + " Help")
    if at >= 0:
        wide = sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line[:at])
        print(wide + 1, number)
        break
'
}
# The row (1-based) that holds the key bar.
key_bar_row() { plain_screen | grep -n 'Exit QUILLSCOPE' | head -n 1 | cut -d: -f1; }
click() { tm send-keys -t main -H $(printf '\e[<0;%d;%dM\e[<0;%d;%dm' "$1" "$2" "$1" "$2" | od -An -tx1); }

sized_pane 132 43
run_command tmux-256color "$qsview $guide"
wait_screen 'The QuillScope Guide' 5 || fail "qsview did not show the guide"
sleep 0.3
[ "$(corner)" = "31 12" ] || fail "centred on 132 x 43: the frame's corner is at '$(corner)', want '31 12'"
[ "$(key_bar_row)" = 34 ] || fail "centred on 132 x 43: the key bar is on row '$(key_bar_row)', want 34"
plain_screen | sed -n '1,11p' | grep -q '[^ ]' && fail "above the help screen the terminal is not blank"
# A click on the link "Links between topics" (its row, a little way in).
row=$(plain_screen | grep -n 'Links between topics' | head -n 1 | cut -d: -f1)
click 36 "$row"
wait_screen 'A link is written between two tildes' 5 || fail "a click on a link did not follow it"
tm resize-window -t main -x 100 -y 30
sleep 1
[ "$(corner)" = "15 5" ] || fail "after a resize to 100 x 30 the corner is at '$(corner)', want '15 5'"
tm send-keys -t main Escape
# The size changed meanwhile; every other setting is as before.
wait_done 10 || fail "qsview, centred: it did not end"
diff <(sed 1d "$work/stty_before") <(sed 1d "$work/stty_after") >/dev/null || fail "qsview, centred: stty settings changed"
[ "$(pane_flags)" = "0 1 0" ] || fail "qsview, centred: the terminal was not given back: $(pane_flags)"

for case in "top-left:5 3:25" "bottom:31 21:43" "3,4:8 7:29"; do
    where=${case%%:*}
    rest=${case#*:}
    want=${rest%%:*}
    bar=${rest#*:}
    sized_pane 132 43
    run_command tmux-256color "$qsview --place $where $guide"
    wait_screen 'The QuillScope Guide' 5 || fail "qsview --place $where did not show the guide"
    sleep 0.3
    [ "$(corner)" = "$want" ] || fail "--place $where: the corner is at '$(corner)', want '$want'"
    [ "$(key_bar_row)" = "$bar" ] || fail "--place $where: the key bar is on row '$(key_bar_row)', want $bar"
    tm send-keys -t main Escape
    check_terminal_restored "qsview --place $where"
done

# The curses example at 200 x 60: help centred over its screen (the corner
# at column 65, row 20), then at the bottom (key bar on the last row).
for case in ":65 20:42" " bottom:65 38:60"; do
    argument=${case%%:*}
    rest=${case#*:}
    want=${rest%%:*}
    bar=${rest#*:}
    sized_pane 200 60
    run_command tmux-256color "$host $help_file$argument"
    wait_screen 'Fruit stand' 5 || fail "the curses host did not start"
    wait_screen 'Choose an item' 5 || fail "the curses host's screen is not complete"
    sleep 0.3
    screen >"$work/before"
    tm send-keys -t main F1
    wait_screen 'Exit QUILLSCOPE' 5 || fail "curses$argument: no help"
    sleep 0.3
    [ "$(corner)" = "$want" ] || fail "curses$argument: the corner is at '$(corner)', want '$want'"
    [ "$(key_bar_row)" = "$bar" ] || fail "curses$argument: the key bar is on row '$(key_bar_row)', want $bar"
    plain_screen | head -n 1 | grep -q 'Fruit stand' || fail "curses$argument: the host's title is gone under help"
    tm send-keys -t main Escape
    sleep 0.5
    screen >"$work/after"
    cmp -s "$work/before" "$work/after" || fail "curses$argument: the host's screen is not as before"
    tm send-keys -t main q
    check_terminal_restored "curses$argument"
done
term_e2e_finish
