#!/usr/bin/env bash
# qsmake's title box on a real terminal (tmux, 80 x 25): blue screen, black
# shadow band, grey box with blue text, drawn as it should be; the key that
# dismisses it is read, and the terminal is given back exactly as it was, with
# "Building..." and the rest printed below the shell's own lines.
# Usage: bash terminal_title_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=terminal_title
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
qsmake=$build/qsmake
[ -x "$qsmake" ] || { echo "$name: $qsmake not built"; exit 1; }

for term in tmux-256color xterm; do
    open_pane C.UTF-8
    : >"$work/empty.src"
    run_command "$term" "$qsmake $work/empty.src $work/out.hlp"
    wait_screen 'QSMAKER' 5 || fail "$term: no title box"
    sleep 0.2
    # The alternate screen, the cursor at (1, 1), no mouse reports.
    [ "$(pane_flags)" = "1 1 0" ] || fail "$term: alternate screen, cursor, mouse are '$(pane_flags)'"
    [ "$(tm display -p -t main '#{cursor_x},#{cursor_y}')" = 0,0 ] || fail "$term: cursor not at (1, 1)"
    # The blue screen, the box, its text, the shadow band.
    expect_cell 1 1 "  37 44 -" "$term: screen"
    expect_cell 80 25 "  37 44 -" "$term: screen corner"
    expect_cell 25 8 "  34 47 -" "$term: box corner"
    expect_cell 55 18 "  34 47 -" "$term: box corner"
    expect_cell 36 9 "Q 34 47 -" "$term: title"
    expect_cell 42 9 "R 34 47 -" "$term: title"
    expect_cell 28 18 "P 34 47 -" "$term: prompt"
    expect_cell 56 9 "  37 40 -" "$term: shadow right"
    expect_cell 57 19 "  37 40 -" "$term: shadow corner"
    expect_cell 26 19 "  37 40 -" "$term: shadow below"
    expect_cell 25 19 "  37 44 -" "$term: left of the shadow"
    expect_cell 58 9 "  37 44 -" "$term: right of the shadow"
    plain_screen | sed -n 9p | grep -q '^ \{35\}QSMAKER' || fail "$term: QSMAKER not at column 36"
    plain_screen | sed -n 18p | grep -q '^ \{24\}   Press any key to continue' || fail "$term: prompt not on row 18"
    tm send-keys -t main x
    check_terminal_restored "$term: after the key"
    [ "$(status_of_command)" = 0 ] || fail "$term: qsmake status $(status_of_command)"
    plain_screen | grep -q '^Building\.\.\. ' || fail "$term: no Building... line"
    plain_screen | grep -q '^End Build\.\.\.' || fail "$term: no End Build... line"
    plain_screen | head -1 | grep -q '^\$ bash .*run.sh' || fail "$term: the shell's own lines are gone"
done
term_e2e_finish
