#!/usr/bin/env bash
# Every way out leaves the terminal as it was found (stty settings, normal
# screen, cursor shown, no mouse reports): Ctrl-C (status 130), SIGTERM,
# SIGHUP, other signals that end a program, Ctrl-\ (SIGQUIT), a crash
# (SIGSEGV); Ctrl-Z suspends with the terminal given back, and fg takes it
# again and redraws the whole screen; kill %1 ends a suspended program.
# Usage: bash terminal_signals_e2e.sh BUILD_DIR SOURCE_DIR (exit 0: pass).
set -u
name=terminal_signals
. "$(dirname "$0")/terminal_lib.sh"
term_e2e_start "$@"

pidfile=$work/pid
# Starts the demo through sh, which writes its own pid and becomes the demo.
start_demo() {
    local mode=$1
    rm -f "$pidfile"
    run_command xterm-256color "sh -c 'echo \$\$ >$pidfile; exec $demo $mode $work/log'"
    wait_screen " $mode " 5 || fail "$mode: the demo did not start"
    # The mouse is on too, so that its reports must be turned off as well.
    sleep 0.2
}

expect_status() {
    local what=$1 want=$2 got
    got=$(status_of_command)
    [ "$got" = "$want" ] || fail "$what: status $got, want $want"
}

open_pane C.UTF-8
start_demo keys
tm send-keys -t main C-c
check_terminal_restored "Ctrl-C"
expect_status "Ctrl-C" 130

# Signals that end a program by their default action too: kill -USR1, a
# write to a closed pipe, a CPU time limit.
for signal in TERM HUP USR1 PIPE XCPU; do
    open_pane C.UTF-8
    start_demo keys
    kill -"$signal" "$(cat "$pidfile")"
    check_terminal_restored "SIG$signal"
    expect_status "SIG$signal" $((128 + $(kill -l "$signal")))
done

open_pane C.UTF-8
start_demo mouse
[ "$(tm display -p -t main '#{mouse_any_flag}')" = 1 ] || fail "mouse reports not on"
tm send-keys -t main 'C-\'
check_terminal_restored "Ctrl-\\"
expect_status "Ctrl-\\" 131

open_pane C.UTF-8
start_demo crash
tm send-keys -t main x
check_terminal_restored "crash"
# 139 from the signal; a sanitizer build reports the crash and ends with 1.
case $(status_of_command) in 139 | 1) ;; *) fail "crash: status $(status_of_command)" ;; esac

# Ctrl-Z: the shell gets the terminal back as it was; fg redraws everything.
open_pane C.UTF-8
tm send-keys -t main "stty -a >$work/stty_before; clear" Enter
sleep 0.3
tm send-keys -t main "$demo keys $work/log" Enter
wait_screen " keys " 5 || fail "suspend: the demo did not start"
tm send-keys -t main a
wait_screen "^  97" 3 || fail "suspend: no key before the suspend"
tm send-keys -t main C-z
wait_screen "Stopped" 5 || fail "suspend: the job did not stop"
[ "$(pane_flags)" = "0 1 0" ] || fail "suspend: alternate screen, cursor, mouse are '$(pane_flags)'"
tm send-keys -t main "stty -a >$work/stty_stopped" Enter
sleep 0.5
cmp -s "$work/stty_before" "$work/stty_stopped" || fail "suspend: stty settings differ while stopped"
tm send-keys -t main "fg" Enter
wait_screen " keys " 5 || fail "resume: no redraw"
wait_screen "^  97" 3 || fail "resume: the screen's state was lost"
[ "$(tm display -p -t main '#{alternate_on}')" = 1 ] || fail "resume: not on the alternate screen"
tm send-keys -t main b
wait_screen "^  98" 3 || fail "resume: keys not read after the resume"
tm send-keys -t main q
wait_screen "console demo done" 5 || fail "resume: the demo did not end"
sleep 0.3
[ "$(pane_flags)" = "0 1 0" ] || fail "after resume: alternate screen, cursor, mouse are '$(pane_flags)'"

# A suspended program that is ended (kill %1 sends SIGTERM and continues the
# job in the background) ends: it must not stop again taking the terminal.
open_pane C.UTF-8
tm send-keys -t main "stty -a >$work/stty_before; clear" Enter
sleep 0.3
rm -f "$pidfile"
tm send-keys -t main "sh -c 'echo \$\$ >$pidfile; exec $demo keys $work/log'" Enter
wait_screen " keys " 5 || fail "kill while stopped: the demo did not start"
tm send-keys -t main C-z
wait_screen "Stopped" 5 || fail "kill while stopped: the job did not stop"
tm send-keys -t main "clear; kill %1; sleep 0.5; jobs; stty -a >$work/stty_after" Enter
wait_screen "Terminated" 5 || fail "kill while stopped: the program did not end"
kill -0 "$(cat "$pidfile")" 2>/dev/null && fail "kill while stopped: the program is still there"
sleep 0.3
cmp -s "$work/stty_before" "$work/stty_after" || fail "kill while stopped: stty settings changed"
[ "$(pane_flags)" = "0 1 0" ] || fail "kill while stopped: alternate screen, cursor, mouse are '$(pane_flags)'"
term_e2e_finish
