#!/usr/bin/env bash
# The curses example host in a real terminal (tmux, 80 x 25, and 80 x 24 at
# the end): F1 opens help
# over the program's own screen (its text and colours visible around the
# window and under the shadow, characters code page 437 lacks included), Esc
# gives the screen back identical, the next key reaches the program, a
# resize while help shows reaches it afterwards, and after it ends the
# terminal's settings are as before.
# Usage: bash host_curses_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=host_curses
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
host=$build/examples/curses_items
help_file=$build/examples/example.hlp
[ -x "$host" ] && [ -f "$help_file" ] || { echo "$name: $host or $help_file not built"; exit 1; }

open_pane C.UTF-8
run_command tmux-256color "$host $help_file"
wait_screen 'Fruit stand' 5 || fail "the host did not start"
tm send-keys -t main Down
wait_screen 'Choose an item' 5 || fail "the host's screen is not complete"
sleep 0.3
screen >"$work/before"
modes() { tm display -p -t main '#{keypad_cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}'; }
host_modes=$(modes)
[ "$(echo $host_modes | cut -d' ' -f1-2)" = "1 1" ] || fail "the host's keypad and mouse modes are not on: $host_modes"
expect_cell 5 5 "P 30 46 -" "the selected item before help"

tm send-keys -t main F1
wait_screen 'Pears ripen' 5 || fail "no help on the selected item"
sleep 0.3
[ "$(pane_flags | cut -d' ' -f1)" = 1 ] || fail "help left the host's alternate screen"
expect_cell 5 3 "┌ 34 47 -" "the window's frame"
# Around the window: the host's title, box and characters code page 437 lacks.
expect_cell 2 1 "F 33 44 b" "the host's title"
expect_cell 70 1 "€ - - -" "a euro sign beside the window"
expect_cell 73 1 "漢 - - -" "a double-width character beside the window"
expect_cell 2 4 "│ - - -" "the host's box"
expect_cell 2 10 "9 35 - -" "the host's text left of the window"
expect_cell 76 10 "  35 - -" "the host's text right of the shadow"
expect_cell 77 10 "o 35 - -" "the host's text right of the shadow"
# Under the shadow: the host's own characters in light grey on black.
expect_cell 75 10 "€ 37 40 -" "a euro sign under the shadow"
expect_cell 19 23 "漢 37 40 -" "a double-width character under the shadow"
expect_cell 30 23 "Œ 37 40 -" "a character code page 437 lacks under the shadow"
expect_cell 10 23 "d 37 40 -" "the host's text under the shadow"
# A double-width character cut by the window's right edge shows as a blank,
# with the host's cells beside it untouched.
expect_cell 75 9 "  37 40 -" "the right half of a cut double-width character"
expect_cell 76 9 "€ 35 - -" "the host's text beside the cut character"
expect_cell 4 24 "o - - -" "the host's line below the shadow"

# Keys reach help in the host's keypad mode (cursor keys as ESC O C).
tm send-keys -t main Enter
wait_screen 'The items of the curses example' 5 || fail "Enter did not follow the link"
expect_cell 9 10 "A 93 45 -" "the first link selected"
tm send-keys -t main Right
sleep 0.3
[ "$(cell 9 10)" != "A 93 45 -" ] || fail "Right in the host's keypad mode did not move the selection"

tm send-keys -t main Escape
for ((i = 0; i < 40; i++)); do
    screen >"$work/after"
    cmp -s "$work/before" "$work/after" && break
    sleep 0.05
done
if ! cmp -s "$work/before" "$work/after"; then
    fail "the host's screen differs after help"
    diff "$work/before" "$work/after" | cat -v | head -20
fi
expect_cell 74 9 "漢 35 - -" "the cut double-width character, whole again"
[ "$(pane_flags | cut -d' ' -f1-2)" = "1 1" ] || fail "the host's screen and cursor were not given back: $(pane_flags)"
[ "$(modes)" = "$host_modes" ] || fail "the host's keypad and mouse modes were not given back: $(modes), want $host_modes"

tm send-keys -t main Down
sleep 0.3
expect_cell 5 6 "P 30 46 -" "the selection moved by a key after help"
expect_cell 5 5 "P 32 - -" "the item left by a key after help"

# A resize while help shows: the help display follows it, and the host learns
# of it once help is gone.
tm send-keys -t main F1
wait_screen 'Plums are stone fruit' 5 || fail "no help the second time"
tm resize-window -t main -x 100 -y 30
sleep 0.5
expect_cell 15 5 "┌ 34 47 -" "the window's frame after a resize, centred on 100 x 30"
wait_screen 'Plums are stone fruit' 5 || fail "help is gone after a resize"
tm send-keys -t main Escape
wait_screen 'terminal 100 x 30' 5 || fail "the host did not learn of the resize"
expect_cell 5 6 "P 30 46 -" "the host's screen after a resize"
tm resize-window -t main -x 80 -y 25
wait_screen 'terminal 80 x 25' 5 || fail "the host did not learn of the size back"

tm send-keys -t main q
check_terminal_restored "after the host"
[ "$(status_of_command)" = 0 ] || fail "host status $(status_of_command)"

# The usual 80 x 24: the host's row 1 lies under screen row 2, so help's
# window (screen rows 3 to 23) stands on terminal rows 2 to 22 over the
# host's own rows, and the key bar on the last row.
open_pane C.UTF-8 24
run_command tmux-256color "$host $help_file"
wait_screen 'Choose an item' 5 || fail "24 rows: the host did not start"
sleep 0.3
screen >"$work/before24"
tm send-keys -t main F1
wait_screen 'Apples grow' 5 || fail "24 rows: no help on the selected item"
sleep 0.3
expect_cell 5 2 "┌ 34 47 -" "24 rows: the window's frame on terminal row 2"
expect_cell 2 1 "F 33 44 b" "24 rows: the host's title on its own row 1"
plain_screen | sed -n 24p | grep -q 'Alt/F1 Prev Topic' || fail "24 rows: no key bar on the last row"
tm send-keys -t main Escape
sleep 0.5
screen >"$work/after24"
cmp -s "$work/before24" "$work/after24" || fail "24 rows: the host's screen differs after help"
tm send-keys -t main q
check_terminal_restored "24 rows: after the host"
term_e2e_finish
