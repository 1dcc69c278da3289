#!/usr/bin/env bash
# Terminal size: a smaller terminal gets a plain notice naming the size needed,
# the screen comes back as soon as the terminal is large enough again, with
# nothing lost (keys read meanwhile count); a larger terminal shows the 80 x 25
# screen in its middle with the rest blank.
# Usage: bash terminal_resize_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=terminal_resize
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"

open_pane C.UTF-8
run_command xterm-256color "$demo keys $work/log"
wait_screen " keys " 5 || fail "the demo did not start"
tm send-keys -t main a
wait_screen "^  97" 3 || fail "no key before the resize"

tm resize-window -t main -x 70 -y 20
wait_screen "QuillScope needs a terminal of at least 80 x 23 \(now 70 x 20\)\." 5 ||
    fail "no notice at 70 x 20"
plain_screen | grep -q "keys" && fail "the screen is still shown at 70 x 20"
# Keys go on being read while the notice shows.
tm send-keys -t main b
sleep 0.3

tm resize-window -t main -x 30 -y 10
wait_screen "^QuillScope needs a" 5 || fail "no notice at 30 x 10"
[ "$(plain_screen | tr -s ' \n' '  ' | sed 's/ *$//')" = "QuillScope needs a terminal of at least 80 x 23 (now 30 x 10)." ] ||
    fail "the narrow notice is not the whole notice: $(plain_screen | tr '\n' '|')"
plain_screen | awk 'length > 30 { exit 1 }' || fail "the narrow notice is wider than the terminal"

tm resize-window -t main -x 80 -y 25
wait_screen " keys " 5 || fail "the screen did not come back at 80 x 25"
wait_screen "^  98" 3 || fail "the key typed meanwhile was lost"
plain_screen | grep -q "QuillScope needs" && fail "the notice stayed"
expect_cell 1 1 "╔ 37 44 -" "back at 80 x 25"
expect_cell 80 25 "╝ 37 44 -" "back at 80 x 25"

tm resize-window -t main -x 100 -y 30
sleep 0.5
expect_cell 11 3 "╔ 37 44 -" "100 x 30"
expect_cell 90 27 "╝ 37 44 -" "100 x 30"
expect_cell 10 3 "  - - -" "100 x 30: left of the screen"
expect_cell 91 3 "  - - -" "100 x 30: right of the screen"
expect_cell 11 2 "  - - -" "100 x 30: above the screen"
expect_cell 11 28 "  - - -" "100 x 30: below the screen"
tm send-keys -t main c
wait_screen "^ {12}99" 3 || fail "no key at 100 x 30"

tm resize-window -t main -x 80 -y 25
sleep 0.3
tm send-keys -t main q
check_terminal_restored "resize"
[ "$(tr '\n' ' ' <"$work/log")" = "97 98 99 113 " ] || fail "keys read: $(tr '\n' ' ' <"$work/log")"
term_e2e_finish
