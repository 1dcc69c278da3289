#!/usr/bin/env bash
# Search and go-to in the real qsview, in a real terminal (tmux, 80 x 25), on
# a generated help file of a thousand long topics and two of our own: the
# search box with its cursor, a match found topics away and marked in the
# colours of a match until the next key, n to the next one, "Not Found", Alt-F1
# back to where the search started; the go-to box with Tab completion and the
# list of topics; and the terminal as it was after Esc.
# Usage: bash search_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=search
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
qsview=$build/qsview
qsmake=$build/qsmake
for f in "$qsview" "$qsmake"; do
    [ -x "$f" ] || { echo "$name: $f not built"; exit 1; }
done

bash "$source_dir/bench/search_source.sh" 1000 7 >"$work/large.src"
cat >>"$work/large.src" <<'EOF2'
.QUOKKA
The quokka lives here, and a quokka again.
.QUOKKAS
More than one quokka.
EOF2
"$qsmake" -q "$work/large.src" "$work/large.hlp" >/dev/null || { echo "$name: qsmake failed"; exit 1; }

# A match's colours (black on cyan) and the text's (blue on grey).
selected="30 46 -"
expect_text() { # COLUMN ROW TEXT COLOURS WHAT
    local i
    for ((i = 0; i < ${#3}; i++)); do
        expect_cell $(($1 + i)) "$2" "${3:i:1} $4" "$5"
    done
}

# box KEY PROMPT TEXT: opens a box with KEY and types TEXT into it (after the
# box is up: keys that wait together reach the display as the last of them).
box() {
    tm send-keys -t main "$1"
    wait_screen "$2" 5 || fail "no box '$2' after $1"
    tm send-keys -t main -l "$3"
}

open_pane C.UTF-8
run_command tmux-256color "$qsview $work/large.hlp"
wait_screen 'Generated help of 1000 topics' 10 || fail "qsview did not show INDEX"

# The search box, its cursor after what was typed.
box / 'Search for:' Quokka
wait_screen 'Search for: Quokka' 5 || fail "the box did not show what was typed"
[ "$(tm display -p -t main '#{cursor_flag} #{cursor_x},#{cursor_y}')" = "1 31,10" ] ||
    fail "search box cursor: '$(tm display -p -t main '#{cursor_flag} #{cursor_x},#{cursor_y}')'"
tm send-keys -t main Enter
wait_screen 'The quokka lives here' 10 || fail "the match in the last topics was not shown"
sleep 0.3
expect_text 11 5 quokka "$selected" "the match is marked"
expect_cell 18 5 "l 34 47 -" "the text after it is not"
# n: the second match of the line; the first one is plain again.
tm send-keys -t main n
sleep 0.5
expect_cell 11 5 "q 34 47 -" "the first match after n"
expect_text 36 5 quokka "$selected" "the second match"
tm send-keys -t main n
wait_screen 'More than one quokka' 5 || fail "n did not go on to the next topic"
# Not found: the message box, then the page again.
box / 'Search for:' wombat
tm send-keys -t main Enter
wait_screen 'Not Found' 10 || fail "no Not Found box"
wait_screen 'More than one quokka' 5 || fail "the page did not come back"
# Alt-F1 walks back through the topics search left, to INDEX.
tm send-keys -t main BSpace
wait_screen 'The quokka lives here' 5 || fail "Backspace did not go back to QUOKKA"
tm send-keys -t main BSpace
wait_screen 'Generated help of 1000 topics' 5 || fail "Backspace did not go back to INDEX"

# Go to: Tab completes to the longest common beginning; Enter shows the list.
box g 'Go to topic:' quo
tm send-keys -t main Tab
wait_screen 'Go to topic: QUOKKA ' 5 || fail "Tab did not complete to QUOKKA"
tm send-keys -t main Enter
wait_screen 'The quokka lives here' 5 || fail "Enter did not go to QUOKKA"
box g 'Go to topic:' quokk
tm send-keys -t main Enter
wait_screen '^ +│ QUOKKAS +│' 5 || fail "no list of QUOKKA and QUOKKAS"
# The display acts on the last of several keys waiting: one key at a time.
tm send-keys -t main Down
sleep 0.3
tm send-keys -t main Enter
wait_screen 'More than one quokka' 5 || fail "the list's link did not lead to QUOKKAS"
tm send-keys -t main M-F1
wait_screen '^ +│ QUOKKAS +│' 5 || fail "Alt-F1 did not come back to the list"
tm send-keys -t main M-F1
wait_screen 'The quokka lives here' 5 || fail "Alt-F1 did not go back to where g was pressed"
# Too many names: the list says how many more.
box g 'Go to topic:' t
tm send-keys -t main Enter
wait_screen '857 more topics: press g and type more of the name' 5 || fail "no count of the names left out"
plain_screen | grep -q 'Page 1 of 9' || fail "the list of 143 names is not nine pages long"
tm send-keys -t main Escape
check_terminal_restored "after Esc"
[ "$(status_of_command)" = 0 ] || fail "qsview status $(status_of_command)"
term_e2e_finish
