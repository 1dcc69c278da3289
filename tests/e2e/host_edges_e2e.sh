#!/usr/bin/env bash
# Hosts built from the installed tree at the edges of the show calls (tmux,
# 80 x 25): the shadow over host cells in the terminal's default colours, dim
# and italic; help over no cells leaves a blank screen; a NULL topic is
# INDEX; a terminal of 79 columns gets nothing, from qs_show_over and the
# curses adapter alike; qs_set_cursor(0) leaves the cursor hidden; Ctrl-Z in
# a curses host gives the shell its screen, and fg brings help back over the
# host's screen, which Esc gives back identical.
# Usage: bash host_edges_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=host_edges
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"

install_tree
host=$work/over_host
install_host "$source_dir/tests/over_host.c" "$host"
help_file=$work/example.hlp

# over MODE TOPIC [hide] [WIDTH]: the host shows help in a fresh pane.
over() {
    open_pane C.UTF-8
    [ -n "${4:-}" ] && { tm resize-window -t main -x "$4" -y 25; sleep 0.3; }
    tm send-keys -t main "clear" Enter
    sleep 0.3
    rm -f "$work/result"
    run_command tmux-256color "$host $help_file $1 $2 ${3:-} 2>$work/result"
}
result_is() { wait_file_line "$work/result" "^result $1\$" 5; }

# The shadow over a plain shell screen: every cell under it in grey on black,
# the host's letters kept, dim and italic gone; Esc gives the screen back.
over shell INDEX
wait_screen 'Exit QUILLSCOPE' 10 || fail "shell: no help"
sleep 0.5
for place in "75 10" "75 15" "12 23" "22 23" "40 23" "75 23"; do
    set -- $place
    expect_cell "$1" "$2" "$(printf "\\x$(printf %x $((97 + ($1 + $2) % 26)))") 37 40 -" "under the shadow"
done
expect_cell 76 10 "$(printf "\\x$(printf %x $((97 + (76 + 10) % 26)))") - - -" "right of the shadow"
expect_cell 12 24 "$(printf "\\x$(printf %x $((97 + (12 + 24) % 26)))") - - -" "below the shadow"
tm send-keys -t main Escape
result_is 0 || fail "shell: no result 0: $(cat "$work/result" 2>/dev/null)"
expect_cell 75 10 "$(printf "\\x$(printf %x $((97 + (75 + 10) % 26)))") - - -" "the shadow gone"
tm send-keys -t main Enter
check_terminal_restored "shell"

# No cells: after Esc nothing of help is left on the blank screen.
over blank INDEX
wait_screen 'Exit QUILLSCOPE' 10 || fail "blank: no help"
sleep 0.3
tm send-keys -t main Escape
result_is 0 || fail "blank: no result 0"
sleep 0.3
left=$(plain_screen | grep -c '[^ ]')
[ "$left" = 0 ] || { fail "blank: $left rows not blank after help"; plain_screen | grep '[^ ]' | head -3; }
tm send-keys -t main Enter
check_terminal_restored "blank"

# A NULL topic is INDEX, as the host's screen and as the owner of the terminal.
for mode in shell owner; do
    over "$mode" -
    wait_screen 'Help for the QuillScope examples' 10 || fail "$mode, NULL topic: INDEX is not shown"
    tm send-keys -t main Escape
    result_is 0 || fail "$mode, NULL topic: no result 0"
    tm send-keys -t main Enter
    check_terminal_restored "$mode, NULL topic"
done

# qs_set_cursor(0): the cursor stays hidden once help is gone, as owner and over the host's screen.
for mode in owner shell; do
    over "$mode" INDEX hide
    wait_screen 'Exit QUILLSCOPE' 10 || fail "$mode, hidden cursor: no help"
    sleep 0.3
    tm send-keys -t main Escape
    result_is 0 || fail "$mode, hidden cursor: no result 0"
    sleep 0.3
    [ "$(pane_flags)" = "0 0 0" ] || fail "$mode, hidden cursor: alternate screen, cursor, mouse are '$(pane_flags)'"
    tm send-keys -t main Enter
    wait_done 10 || fail "$mode, hidden cursor: the host did not end"
    cmp -s "$work/stty_before" "$work/stty_after" || fail "$mode, hidden cursor: stty settings changed"
    tm send-keys -t main "tput cnorm" Enter
done

# 79 columns: QS_TOO_SMALL at once, and the host's screen untouched.
over shell INDEX "" 79
wait_screen '^[a-z]{79}' 10 || fail "79 columns: the host's screen is not there"
result_is -6 || fail "79 columns: no QS_TOO_SMALL: $(cat "$work/result" 2>/dev/null)"
plain_screen | grep -q 'QuillScope needs' && fail "79 columns: a notice was drawn"
plain_screen | grep -qi 'terminal of at least' && fail "79 columns: a notice was drawn"
expect_cell 12 23 "$(printf "\\x$(printf %x $((97 + (12 + 23) % 26)))") - - d" "79 columns: the host's cells"
tm send-keys -t main Enter
check_terminal_restored "79 columns"

# The curses adapter, built from the installed tree.
curses_host=$work/curses_items
if pkg-config --exists quillscope-curses ncursesw; then
    cc -Wall -Wextra -Werror "$source_dir/examples/curses_items.c" $(pkg-config --cflags --libs quillscope-curses ncursesw) \
        -Wl,-rpath,"$libdir" -o "$curses_host" || fail "the curses host does not build"
fi
if [ -x "$curses_host" ]; then
    # 79 columns: nothing but the host's own message.
    open_pane C.UTF-8
    tm resize-window -t main -x 79 -y 25
    sleep 0.3
    run_command tmux-256color "$curses_host $help_file"
    wait_screen 'Choose an item' 10 || fail "curses, 79 columns: the host did not start"
    sleep 0.3
    screen >"$work/before"
    tm send-keys -t main F1
    wait_screen 'No help could be shown' 5 || fail "curses, 79 columns: the host did not hear of it"
    screen >"$work/after"
    diff "$work/before" "$work/after" | grep -c '^>' | grep -qx 1 || { fail "curses, 79 columns: more than the message changed"; diff "$work/before" "$work/after" | cat -v | head; }
    tm send-keys -t main q
    check_terminal_restored "curses, 79 columns"

    # Ctrl-Z while help shows, then fg and Esc.
    open_pane C.UTF-8
    tm send-keys -t main "stty -a >$work/stty_before; clear" Enter
    sleep 0.3
    tm send-keys -t main "$curses_host $help_file" Enter
    wait_screen 'Choose an item' 10 || fail "curses, Ctrl-Z: the host did not start"
    sleep 0.3
    screen >"$work/before"
    tm send-keys -t main F1
    wait_screen 'Apples grow' 10 || fail "curses, Ctrl-Z: no help"
    sleep 0.3
    tm send-keys -t main C-z
    wait_screen 'Stopped' 5 || fail "curses, Ctrl-Z: the job did not stop"
    sleep 0.3
    [ "$(tm display -p -t main '#{alternate_on} #{keypad_cursor_flag} #{cursor_flag}')" = "0 0 1" ] ||
        fail "curses, Ctrl-Z: alternate screen, cursor keys, cursor are '$(tm display -p -t main '#{alternate_on} #{keypad_cursor_flag} #{cursor_flag}')'"
    plain_screen | grep -q 'Apples grow' && fail "curses, Ctrl-Z: help is still on the screen"
    tm send-keys -t main "stty -a >$work/stty_stopped" Enter
    sleep 0.5
    cmp -s "$work/stty_before" "$work/stty_stopped" || fail "curses, Ctrl-Z: the shell's stty settings differ while stopped"
    tm send-keys -t main "fg" Enter
    wait_screen 'Apples grow' 10 || fail "curses, fg: help is not drawn again"
    sleep 0.3
    [ "$(tm display -p -t main '#{alternate_on}')" = 1 ] || fail "curses, fg: not on the host's alternate screen"
    expect_cell 2 1 "F 33 44 b" "curses, fg: the host's title beside help"
    tm send-keys -t main Escape
    for ((i = 0; i < 40; i++)); do
        screen >"$work/after"
        cmp -s "$work/before" "$work/after" && break
        sleep 0.05
    done
    cmp -s "$work/before" "$work/after" || { fail "curses, after fg and Esc: the host's screen differs"; diff "$work/before" "$work/after" | cat -v | head; }
    tm send-keys -t main Down
    sleep 0.3
    expect_cell 5 5 "P 30 46 -" "curses: a key reaches the host after help"
    tm send-keys -t main q
    sleep 0.5
    [ "$(pane_flags)" = "0 1 0" ] || fail "curses, after the host: '$(pane_flags)'"
fi
term_e2e_finish
