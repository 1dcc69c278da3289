#!/usr/bin/env bash
# What a new reader of qsview meets in a real terminal (tmux, 80 x 25): '?'
# opens the window that lists the keys and Esc closes it, leaving the page as
# it was; after a search the match and the selected link differ in colour;
# Ctrl-L draws the screen anew after another program wrote over it.
# Usage: bash key_list_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=key_list
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
qsview=$build/qsview
qsmake=$build/qsmake
for f in "$qsview" "$qsmake"; do
    [ -x "$f" ] || { echo "$name: $f not built"; exit 1; }
done

cat >"$work/keys.src" <<'EOF2'
.INDEX
The help for the editor. See ~UNDO~ first.
To undo a change, press Ctrl-Z.
.UNDO
Undo takes back the last change.
EOF2
"$qsmake" -q "$work/keys.src" "$work/keys.hlp" >/dev/null 2>&1 || { echo "$name: qsmake failed"; exit 1; }

open_pane C.UTF-8
run_command tmux-256color "$qsview $work/keys.hlp"
wait_screen 'The help for the editor' 10 || fail "qsview did not show INDEX"
sleep 0.3
page=$(plain_screen)

# '?': the list of keys over the page; Esc closes it and the page is back.
tm send-keys -t main '?'
wait_screen '─ Keys ─' 5 || fail "'?' did not open the list of keys"
plain_screen | grep -q 'search for a word' || fail "the list does not name the search key"
plain_screen | grep -q 'Esc closes' || fail "the list does not say how to close it"
tm send-keys -t main Escape
sleep 0.5
[ "$(plain_screen)" = "$page" ] || fail "Esc did not close the list back to the page: $(plain_screen)"
[ "$(status_of_command)" = "" ] || fail "Esc in the list left qsview"

# A search for "undo": the match in the second line, the link UNDO selected
# in the first: each in colours of its own.
tm send-keys -t main /
wait_screen 'Search for:' 5 || fail "no search box"
tm send-keys -t main -l 'to undo'
tm send-keys -t main Enter
sleep 0.6
# "To undo" begins the second line of text (row 6, column 7); UNDO stands at
# column 36 of row 5.
expect_cell 7 6 "T 30 46 -" "the match in its own colours (black on cyan)"
expect_cell 36 5 "U 93 45 -" "the selected link (yellow on magenta)"
[ "$(cell 7 6 | cut -d' ' -f2-)" != "$(cell 36 5 | cut -d' ' -f2-)" ] || fail "match and link look alike"

# Ctrl-L: something else writes over the terminal; the whole screen comes back.
tm send-keys -t main Down # the mark goes with the next key; the one link stays selected
sleep 0.3
before=$(screen)
printf '\033[2J\033[1;1HGARBAGE FROM ANOTHER PROGRAM' >"$(tm display -p -t main '#{pane_tty}')"
wait_screen 'GARBAGE' 5 || fail "the pane did not take the stray output"
tm send-keys -t main C-l
sleep 0.6
plain_screen | grep -q 'GARBAGE' && fail "Ctrl-L left the stray output"
[ "$(screen)" = "$before" ] || fail "Ctrl-L did not draw the screen as it was"

tm send-keys -t main Escape
wait_done 5 || fail "qsview did not end on Esc"
check_terminal_restored "after Esc"
[ "$(status_of_command)" = 0 ] || fail "qsview status $(status_of_command)"
term_e2e_finish
