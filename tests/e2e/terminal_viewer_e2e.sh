#!/usr/bin/env bash
# qsview as users meet it in a terminal (tmux, 80 x 25): Alt-F1 as tmux sends
# it and in the Esc-prefixed forms, Backspace going back too, a sequence never
# taken for Esc while a lone Esc leaves at once, the wheel turning pages, a
# resize below 80 x 23 and back, a help file whose text holds escape
# sequences and control bytes (shown as glyphs), Tab, Shift-Tab, Home, End,
# Space and q, and SIGTERM and Ctrl-C leaving a sane terminal.
# Usage: bash terminal_viewer_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=terminal_viewer
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"
qsview=$build/qsview
qsmake=$build/qsmake
guide=$build/quillscope.hlp
for f in "$qsview" "$qsmake" "$guide"; do
    [ -e "$f" ] || { echo "$name: $f not built"; exit 1; }
done

title_row() { plain_screen | sed -n 5p | sed 's/^ *│ *//; s/ *│ *$//'; }
expect_title() {
    local want=$1 what=$2 i
    for ((i = 0; i < 60; i++)); do
        [ "$(title_row)" = "$want" ] && return 0
        sleep 0.05
    done
    fail "$what: title row is '$(title_row)', want '$want'"
}
expect_page() { wait_screen "Page $1 of" 3 || fail "$2: not on page $1"; }

start_viewer() {
    open_pane C.UTF-8
    run_command "${2:-xterm-256color}" "$qsview $1"
    wait_screen "Page 1 of" 5 || fail "the viewer did not start on $1"
}

start_viewer "$guide"
expect_title "The QuillScope Guide" "start"
# Every way back: Alt-F1 (tmux sends ESC [1;3P), the Esc-prefixed forms of
# terminals whose Alt sends Esc, and Backspace.
for back in "M-F1" "-H 1b 1b 4f 50" "-H 1b 1b 5b 31 31 7e" "-H 1b 1b 5b 5b 41" "BSpace" "-H 7f"; do
    tm send-keys -t main Enter
    expect_title "What QuillScope is" "Enter before $back"
    tm send-keys -t main $back
    expect_title "The QuillScope Guide" "back with $back"
done
# A sequence in one read is never taken for Esc.
tm send-keys -t main -H 1b 5b 42 1b 4f 41 1b 5b 36 7e
expect_page 2 "sequences"
tm send-keys -t main -H 1b 5b 35 7e
expect_page 1 "PgUp"
# The wheel turns pages.
tm send-keys -t main -H $(printf '\e[<65;40;10M' | od -An -tx1)
expect_page 2 "wheel down"
tm send-keys -t main -H $(printf '\e[<64;40;10M' | od -An -tx1)
expect_page 1 "wheel up"
# A terminal too small, then large enough again: the same page is back.
tm send-keys -t main NPage
expect_page 2 "before the resize"
tm resize-window -t main -x 60 -y 20
wait_screen "^QuillScope needs a terminal of at least 80 x 23$" 5 || fail "no notice at 60 x 20"
plain_screen | grep -q "^(now 60 x 20)\.$" || fail "the notice does not name the size now"
tm resize-window -t main -x 80 -y 25
expect_page 2 "after the resize"
expect_title "A small help source" "after the resize"
wait_screen "ESC-Exit" 3 || fail "the key bar did not come back"
# A lone Esc leaves.
tm send-keys -t main Escape
check_terminal_restored "Esc"
[ "$(status_of_command)" = 0 ] || fail "Esc: status $(status_of_command)"

# The familiar keys: Shift-Tab and Tab pick links, End, Home and Space turn
# pages, q leaves. The display keeps only the last of the keys waiting, so a
# key that only moves the selection gets time of its own before Enter.
start_viewer "$guide"
# From the first link: Shift-Tab goes round to the page's last, Tab to the second.
for pick in "BTab Help inside your own program" "Tab Writing a help source"; do
    read -r key title <<<"$pick"
    tm send-keys -t main "$key"
    sleep 0.3
    tm send-keys -t main Enter
    expect_title "$title" "$key"
    tm send-keys -t main BSpace
    expect_title "The QuillScope Guide" "back after $key"
done
tm send-keys -t main End
expect_page 2 "End"
tm send-keys -t main Home
expect_page 1 "Home"
tm send-keys -t main Space
expect_page 2 "Space"
tm send-keys -t main q
check_terminal_restored "q"
[ "$(status_of_command)" = 0 ] || fail "q: status $(status_of_command)"

# Escape sequences and control bytes in a help file's text are glyphs.
printf '.INDEX\nClear: \033[2J Red: \033[31mRED\033[0m\nTitle: \033]0;pwned\007\nSO: \016 G0: \033(0lqk\033(B End\n' >"$work/escapes.src"
(cd "$work" && "$qsmake" escapes.src escapes.hlp </dev/null >/dev/null) || fail "qsmake refused the help source"
start_viewer "$work/escapes.hlp"
wait_screen "Clear: ←\[2J Red: ←\[31mRED←\[0m" 3 || fail "escape sequences not shown as glyphs"
wait_screen "Title: ←\]0;pwned" 1 || fail "an operating system command not shown as glyphs"
wait_screen "SO: ♫ G0: ←\(0lqk←\(B End" 3 || fail "control bytes not shown as glyphs"
wait_screen "ESC-Exit" 1 || fail "the screen was cleared by the help text"
[ "$(tm display -p -t main '#{pane_title}')" != pwned ] || fail "the help text set the terminal's title"
tm send-keys -t main Escape
check_terminal_restored "escapes"

# SIGTERM and Ctrl-C leave a sane terminal. The viewer is started through sh,
# which writes its own pid and becomes the viewer.
open_pane C.UTF-8
run_command xterm-256color "sh -c 'echo \$\$ >$work/pid; exec $qsview $guide'"
wait_screen "Page 1 of" 5 || fail "the viewer did not start for SIGTERM"
kill -TERM "$(cat "$work/pid")" 2>/dev/null || fail "no viewer to end"
check_terminal_restored "SIGTERM"
[ "$(status_of_command)" = 143 ] || fail "SIGTERM: status $(status_of_command)"
start_viewer "$guide"
tm send-keys -t main C-c
check_terminal_restored "Ctrl-C"
[ "$(status_of_command)" = 130 ] || fail "Ctrl-C: status $(status_of_command)"

# The same keys in an 8-colour terminal without UTF-8.
open_pane C
run_command xterm "$qsview $guide"
wait_screen "Page 1 of" 5 || fail "xterm C: the viewer did not start"
wait_screen "^ +lq+ Help q+k$" 3 || fail "xterm C: no line-drawing frame"
tm send-keys -t main Enter
expect_page 1 "xterm C: Enter"
tm send-keys -t main M-F1
wait_screen "The QuillScope Guide" 3 || fail "xterm C: Alt-F1"
tm send-keys -t main Escape
check_terminal_restored "xterm C"
term_e2e_finish
