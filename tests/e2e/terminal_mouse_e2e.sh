#!/usr/bin/env bash
# The emulated mouse driver in tmux, fed with xterm mouse reports: reset
# answers 3 buttons; a press and its release that arrive in one read are both
# seen by a program that polls the driver, at the right position (8 pixels to
# a cell); left, right and middle buttons; SGR reports and the older encoding;
# the wheel turns pages. Mouse reports are requested only while the program
# uses the mouse: off a while after it hides the pointer, and off at the end.
# The same with a program that sleeps in con_wait_input between reads, which
# must wake for both reports of a click and for turning the reports off.
# A terminal without a mouse gets a reset that answers no buttons.
# Usage: bash terminal_mouse_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=terminal_mouse
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"

log=$work/mouse.log

# send_expect "lines wanted" hex bytes...: the log lines that the bytes add.
send_expect() {
    local want=$1
    shift
    local before count i got
    before=$(wc -l <"$log")
    tm send-keys -t main -H "$@"
    count=$(echo "$want" | tr ',' '\n' | wc -l)
    for ((i = 0; i < 60; i++)); do
        [ "$(($(wc -l <"$log") - before))" -ge "$count" ] && break
        sleep 0.05
    done
    sleep 0.1
    got=$(tail -n +$((before + 1)) "$log" | paste -sd, -)
    [ "$got" = "$want" ] || fail "$term: bytes $* gave '$got', want '$want'"
}

hex() { printf '%s' "$1" | od -An -tx1 | tr -s ' \n' '  '; }

for run in "xterm-256color mouse" "screen mouse" "xterm-256color mouse-wait"; do
    read -r term mode <<<"$run"
    open_pane C.UTF-8
    rm -f "$log"
    run_command "$term" "$demo $mode $log"
    wait_file_line "$log" '^reset' 5 || fail "$run: no reset"
    [ "$(head -1 "$log")" = "reset 1 3" ] || fail "$run: reset gave '$(head -1 "$log")'"
    wait_file_line "$log" '^b 0 ' 5 || fail "$run: no first read"
    [ "$(tm display -p -t main '#{mouse_any_flag}')" = 1 ] || fail "$run: mouse reports not requested"
    [ "$(tm display -p -t main '#{mouse_sgr_flag}')" = 1 ] || fail "$run: SGR reports not requested"
    # SGR: a left click at cell (10, 5) in one burst, then right and middle.
    send_expect "b 1 72 32,b 0 72 32" $(hex $'\e[<0;10;5M\e[<0;10;5m')
    send_expect "b 2 0 0,b 0 0 0" $(hex $'\e[<2;1;1M\e[<2;1;1m')
    send_expect "b 4 632 192,b 0 632 192" $(hex $'\e[<1;80;25M\e[<1;80;25m')
    # The older encoding: button byte, column and row, each plus 32.
    send_expect "b 1 72 80,b 0 72 80" $(hex $'\e[M *+\e[M#*+')
    # The wheel: PgUp and PgDn keys.
    send_expect "k 0,k 73,k 0,k 81" $(hex $'\e[<64;5;5M\e[<65;5;5M')
    # Hiding the pointer turns the reports off a little later.
    send_expect "k 104" 68
    sleep 1.5
    [ "$(tm display -p -t main '#{mouse_any_flag}')" = 0 ] || fail "$run: mouse reports still on after hiding"
    send_expect "k 113" 71
    check_terminal_restored "$run"
done
# A terminal that reports no mouse: reset answers 0 buttons, nothing requested.
open_pane C.UTF-8
rm -f "$log"
run_command vt100 "$demo mouse $log"
wait_file_line "$log" '^reset' 5 || fail "vt100: no reset"
[ "$(head -1 "$log")" = "reset 0 0" ] || fail "vt100: reset gave '$(head -1 "$log")'"
[ "$(tm display -p -t main '#{mouse_any_flag}')" = 0 ] || fail "vt100: mouse reports requested"
tm send-keys -t main q
wait_done 10 || fail "vt100: the demo did not end"
term_e2e_finish
